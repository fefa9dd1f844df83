#include "qzfastobjects/domain/domain_pattern.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "qzfastobjects/domain/code_points.hpp"

namespace qzfastobjects::domain {
namespace {

// A buffer on the stack for the common short domain, on the heap beyond it.
template <class T, std::size_t Inline>
class Scratch {
public:
    explicit Scratch(std::size_t size) {
        if (size > Inline) {
            heap_.resize(size);
            data_ = heap_.data();
        }
    }
    T* data() { return data_; }

private:
    std::array<T, Inline> inline_{};
    std::vector<T> heap_;
    T* data_ = inline_.data();
};

bool is_label_break(char32_t c) { return c == U'.' || c == U'@' || c == U'~'; }

// Fills `row` (count + 1 cells) for `token` from `below`, the row of the tokens after it:
// cell i tells whether the token and those after it match chars[i..count). Returns whether
// any cell is true.
bool fill_row(PatternToken token, const char32_t* chars, std::size_t count, const std::uint8_t* below,
              std::uint8_t* row) {
    std::uint8_t any = 0;
    switch (token) {
        case kDoubleStarToken:
            row[count] = below[count];
            for (std::size_t i = count; i-- > 0;) row[i] = below[i] | row[i + 1];
            any = row[0];  // a true cell makes every cell before it true
            break;
        case kStarToken:
            row[count] = 0;
            for (std::size_t i = count; i-- > 0;) {
                row[i] = is_label_break(chars[i]) ? 0 : static_cast<std::uint8_t>(below[i + 1] | row[i + 1]);
                any |= row[i];
            }
            break;
        default:
            row[count] = 0;
            for (std::size_t i = count; i-- > 0;) {
                row[i] = static_cast<std::uint8_t>((chars[i] == token) & below[i + 1]);
                any |= row[i];
            }
            break;
    }
    return any != 0;
}

}  // namespace

DomainPattern DomainPattern::compile(std::string_view pattern) {
    std::vector<char32_t> chars;
    append_code_points(pattern, chars);

    DomainPattern compiled;
    compiled.tokens_.reserve(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] != U'*') {
            compiled.tokens_.push_back(chars[i]);
            ++compiled.min_characters_;
        } else if (i + 1 < chars.size() && chars[i + 1] == U'*') {
            compiled.tokens_.push_back(kDoubleStarToken);
            compiled.has_wildcard_ = true;
            ++i;
        } else {
            compiled.tokens_.push_back(kStarToken);
            compiled.has_wildcard_ = true;
            ++compiled.min_characters_;
        }
    }
    compiled.tokens_.shrink_to_fit();
    compiled.at_prefix_ = pattern.starts_with('@');
    compiled.match_all_ = compiled.tokens_.size() == 1 && compiled.tokens_[0] == kDoubleStarToken;
    return compiled;
}

bool DomainPattern::matches(std::string_view domain) const {
    if (domain.size() > kMaxDomainBytes) return false;
    if (match_all_) return true;
    if (domain.starts_with('@') != at_prefix_) return false;
    // A character takes at least one byte, so a domain this short cannot hold enough of them.
    if (domain.size() < min_characters_) return false;

    Scratch<char32_t, 256> chars(domain.size());
    const std::size_t count = write_code_points(domain, chars.data());
    return matches_characters(chars.data(), count);
}

// The table of "tokens[k..] match chars[i..]" is filled from the last token up. Row k needs
// only row k + 1 and its own later cells, so two rows suffice: memory stays linear in the
// domain however long the pattern is, and the result is the table's corner cell.
bool DomainPattern::matches_characters(const char32_t* chars, std::size_t count) const {
    if (count < min_characters_) return false;
    if (!has_wildcard_) return count == tokens_.size() && std::equal(chars, chars + count, tokens_.begin());

    Scratch<std::uint8_t, 2 * 257> rows(2 * (count + 1));
    std::uint8_t* below = rows.data();
    std::uint8_t* row = below + count + 1;
    std::fill(below, below + count, std::uint8_t{0});
    below[count] = 1;
    for (std::size_t k = tokens_.size(); k-- > 0;) {
        // "**" directly before "**" adds nothing: its row equals the one below.
        if (tokens_[k] == kDoubleStarToken && k + 1 < tokens_.size() && tokens_[k + 1] == kDoubleStarToken) continue;
        // An all-false row stays all false up to the top: no earlier token can revive it.
        if (!fill_row(tokens_[k], chars, count, below, row)) return false;
        std::swap(below, row);
    }
    return below[0] != 0;
}

}  // namespace qzfastobjects::domain
