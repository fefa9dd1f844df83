// Random URLs built from the grammar's pieces: every one that parses survives writing and
// reading back (up to the exceptions url_round_trip.hpp names).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qzfastobjects/url/url.hpp"
#include "url_round_trip.hpp"

namespace qzfastobjects::url {
namespace {

// Builds random URL texts from pieces that mix valid grammar with edge cases, such as odd protocol
// chains, oversized or signed ports, bracketed hosts and tricky query values, so that many texts
// parse and some are refused.
class UrlPieces {
public:
    // The generator is seeded, so a given seed yields the same sequence of URLs.
    explicit UrlPieces(std::uint64_t seed) : rng_(seed) {}

    // Chain, "://", host and path always appear. A query is added about half the time and a
    // fragment about a third of the time, and the fragment itself may hold "#", "?" or "&".
    std::string url() {
        std::string text = chain() + "://" + host() + path();
        if (chance(2)) text += "?" + query();
        if (chance(3)) text += "#" + word("ab#?&=/ ", 4);
        return text;
    }

private:
    // True about once in one_in draws; one_in must be nonzero.
    bool chance(unsigned one_in) { return rng_() % one_in == 0; }
    // A draw in [0, n). n must be nonzero, so pick and word need nonempty lists and alphabets.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
    template <class T>
    const T& pick(const std::vector<T>& items) { return items[below(items.size())]; }

    // The length is drawn from 0 to max_len inclusive, so empty words are common.
    std::string word(std::string_view alphabet, std::size_t max_len) {
        std::string out;
        for (std::size_t n = below(max_len + 1); n != 0; --n) out.push_back(alphabet[below(alphabet.size())]);
        return out;
    }

    // A third of the time this is a fixed chain, including an empty one, "~~" and chains with
    // empty links. Otherwise it is one to three words joined by "~" or "~~", sometimes ending in a
    // lib or file scheme.
    std::string chain() {
        static const std::vector<std::string> fixed = {"", "qz", "lib", "file", "HTTP", "~~", "~qz", "~r~"};
        if (chance(3)) return pick(fixed);
        const std::string_view link_chars = "atQ~:/.+";
        std::string out = word(link_chars, 3);
        for (std::size_t links = below(3); links != 0; --links)
            out += pick<std::string>({"~", "~~"}) + word(link_chars, 3);
        if (chance(4)) out += pick<std::string>({"~lib", "~~lib", "~file"});
        return out;
    }

    // Half the time a number below 100000, which may exceed 65535. Otherwise a fixed edge text:
    // leading zeros, 2^64 - 1 and 2^64, an empty port, or a plus sign.
    std::string port() {
        static const std::vector<std::string> ports = {"0", "80", "00443", "65536", "18446744073709551615",
                                                       "18446744073709551616", "", "+1"};
        return chance(2) ? std::to_string(rng_() % 100000) : pick(ports);
    }

    // below(6) gives cases 0 to 2 one sixth each, so the name-like default makes up half of all
    // hosts. Names draw from characters that include "@", "*" and "<".
    std::string host() {
        switch (below(6)) {
            case 0: return "";
            case 1: return "127.0.0.1" + (chance(2) ? ":" + port() : "");
            case 2: return "[" + word("ab:1.[ @", 6) + "]" + (chance(2) ? ":" + port() : "");
            default: return word("aZ09@*-.<>_~", 8) + (chance(3) ? ":" + port() : "");
        }
    }

    // Zero to three segments, each starting with "/". Segments may themselves hold "%", "~", "."
    // and "/".
    std::string path() {
        std::string out;
        for (std::size_t n = below(4); n != 0; --n) out += "/" + word("ab:~%+=&./", 5);
        return out;
    }

    // Mostly texts from the value parser's boundary cases. A quarter of the time it is instead a
    // short random mix of digits, signs, points, "e", "x" and a quote.
    std::string value() {
        static const std::vector<std::string> values = {
            "1", "-0x_ff", "0b101", "007", "0x", "1_000", "9223372036854775808", "-9223372036854775808",
            "170141183460469231731687303715884105728", "1e5", "1e999", "-1e999", "1e-999", "-0.0", ".5", "1.",
            "0.1", "1.5e3.2", "'5'", "'a'", "\"'5'\"", "'\"True\"'", "'a\\b'", "'", "[1, 2]", "(1,)", "{'a': 1}",
            "[1, 2", "None", "True", "False", "true", " 5 ", "  ", "", "abc", "a=b", "x y", "inf", "nan", "+"};
        return chance(4) ? word("0123456789._e+-x'", 6) : pick(values);
    }

    // Up to five pieces. A piece gets a leading "&" whenever text precedes it, and a first piece
    // gets one about a quarter of the time, so empty pieces appear. Keys come from a tiny alphabet
    // and often repeat, and about a quarter of pieces have no "=".
    std::string query() {
        std::string out;
        for (std::size_t n = below(6); n != 0; --n) {
            if (!out.empty() || chance(4)) out += "&";
            out += word("kKz?:", 2);
            if (!chance(4)) out += "=" + value();
        }
        return out;
    }

    std::mt19937_64 rng_;
};

// Only texts that Url::parse accepts are checked. round_trip_fault returns an empty string when
// writing and re-reading gives the expected parts, and otherwise describes the mismatch, which the
// assertion prints with the source text.
TEST(UrlRoundTrip, RandomParsedUrlsReadBackAsTheSameParts) {
    // Fixed seed, so a failure reproduces on every run.
    UrlPieces pieces(20261212);
    std::size_t parsed = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = pieces.url();
        const auto url = Url::parse(text);
        if (!url.has_value()) continue;
        ++parsed;
        const std::string fault = testing::round_trip_fault(*url);
        ASSERT_EQ(fault, "") << "from '" << text << "'";
    }
    // The pieces are meant to reach the writer mostly; refusals are a minority.
    EXPECT_GT(parsed, 10000u);
}

}  // namespace
}  // namespace qzfastobjects::url
