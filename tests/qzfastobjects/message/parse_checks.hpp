#pragma once
// The checks the request and response parse tests both run: each test keeps its own table
// and sample frames, and hands them to the one check for either message.

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "header_first_oracle.hpp"

namespace qzfastobjects::message::testing {

// A frame, the whole parse's outcome and the header-first one's.
struct ParseRow {
    const char* what;
    std::string frame;
    std::string whole;              // deserialize
    std::string header_first = "";  // deserialize_header; "" when the same error as `whole`
};

template <class Message>
void expect_parse_rows(std::span<const ParseRow> rows) {
    for (const ParseRow& row : rows) {
        const common::Bytes frame = hex(row.frame);
        EXPECT_EQ(describe(Message::deserialize(frame)), row.whole) << row.what;
        EXPECT_EQ(describe(Message::deserialize_header(frame)),
                  row.header_first.empty() ? row.whole : row.header_first)
            << row.what;
    }
}

// Every prefix shorter than the header is incomplete and every longer one reads as the
// full header; that header is the whole parse without its body, and the body is what lies
// behind the header.
template <class Message>
void expect_header_first_agrees_with_whole(const std::vector<common::Bytes>& frames) {
    for (const common::Bytes& frame : frames) {
        const auto whole = Message::deserialize(frame);
        const auto full = Message::deserialize_header(frame);
        ASSERT_TRUE(whole && full) << to_hex(frame) << ": " << describe(whole) << " / " << describe(full);
        const std::size_t h = full->header_length;
        for (std::size_t k = 0; k <= frame.size(); ++k) {
            const auto prefix = Message::deserialize_header(common::ByteSpan(frame).first(k));
            EXPECT_EQ(describe(prefix), k < h ? "Truncated" : describe(*full)) << to_hex(frame) << " cut at " << k;
        }
        EXPECT_EQ(describe(full->message), describe(without_body(*whole)));
        const common::Bytes rest(frame.begin() + static_cast<std::ptrdiff_t>(h), frame.end());
        switch (full->payload_mode) {
            case frame::PayloadMode::None: EXPECT_EQ(describe_body(whole->body), "empty"); break;
            case frame::PayloadMode::Declared: EXPECT_EQ(full->declared_length, rest.size()); [[fallthrough]];
            case frame::PayloadMode::ToEnd: EXPECT_EQ(describe_body(whole->body), "raw [" + to_hex(rest) + "]");
        }
    }
}

// `frame` carries a cookie section whose encoding is cut short, and its header ends at
// `header_end`: header-first it is incomplete until then and damage from then on, whole it
// stays Truncated.
template <class Message>
void expect_cut_cookie_section_is_damage(const common::Bytes& frame, std::size_t header_end) {
    for (std::size_t k = 0; k <= frame.size(); ++k) {
        const auto parsed = Message::deserialize_header(common::ByteSpan(frame).first(k));
        ASSERT_FALSE(parsed) << k;
        if (k < header_end) {
            EXPECT_EQ(parsed.error(), WireError::truncated()) << "still incomplete at " << k;
        } else {
            EXPECT_EQ(parsed.error(), WireError::invalid("truncated cookie section")) << "at " << k;
            EXPECT_EQ(parsed.error().message(), "invalid wire data: truncated cookie section");
        }
    }
    EXPECT_EQ(describe(Message::deserialize(frame)), "Truncated") << "the whole-frame parse keeps its error";
}

}  // namespace qzfastobjects::message::testing
