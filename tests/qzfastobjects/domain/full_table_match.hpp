#pragma once
// The matcher written as the whole (tokens + 1) x (characters + 1) table, with no shortcut:
// the oracle that the two-row matcher must agree with. For small inputs only.

#include <string_view>
#include <vector>

#include "qzfastobjects/domain/code_points.hpp"
#include "qzfastobjects/domain/domain_pattern.hpp"

namespace qzfastobjects::domain::testing {

inline bool full_table_match(const DomainPattern& pattern, std::string_view domain) {
    if (domain.size() > kMaxDomainBytes) return false;
    if (!pattern.match_all() && domain.starts_with('@') != pattern.at_prefix()) return false;
    std::vector<char32_t> c;
    append_code_points(domain, c);
    const std::vector<PatternToken>& t = pattern.tokens();
    const std::size_t m = t.size(), n = c.size();
    std::vector<std::vector<bool>> table(m + 1, std::vector<bool>(n + 1, false));
    table[m][n] = true;
    for (std::size_t k = m; k-- > 0;) {
        for (std::size_t i = n + 1; i-- > 0;) {
            const bool more = i < n;
            if (t[k] == kStarToken)
                table[k][i] = more && c[i] != U'.' && c[i] != U'@' && c[i] != U'~' &&
                              (table[k + 1][i + 1] || table[k][i + 1]);
            else if (t[k] == kDoubleStarToken)
                table[k][i] = table[k + 1][i] || (more && table[k][i + 1]);
            else
                table[k][i] = more && c[i] == t[k] && table[k + 1][i + 1];
        }
    }
    return table[0][0];
}

}  // namespace qzfastobjects::domain::testing
