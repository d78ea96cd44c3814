/*
 * Suggests a command for a mistyped word: NearestCommand lower-cases the word, scores it against
 * each command with EditDistance, and keeps the best command only if it is unique and within two
 * edits. Failing that, it falls back to the single command the word is a prefix of.
 */
#include "CommandSuggestion.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Largest edit distance still taken as a suggestion.
constexpr std::size_t kFarthest = 2;

// The optimal string alignment distance: edits with neighbours swapped.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap of two neighbours costs one edit here, not two: "lsit" against "list" gives 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> NearestCommand(std::string_view typed,
                                          std::span<const std::string> commands) {
  if (typed.empty()) return std::nullopt;
  std::string word(typed);
  // Only ASCII A to Z are lowered; the commands are compared exactly as given.
  std::transform(word.begin(), word.end(), word.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  std::optional<std::string> nearest;
  // Starting one above kFarthest means a distance of 3 or more never becomes nearest, and a tie at
  // that level is harmless because nearest stays empty.
  std::size_t best = kFarthest + 1;
  bool tied = false;
  for (const std::string& command : commands) {
    const std::size_t distance = EditDistance(word, command);
    if (distance < best) {
      best = distance;
      nearest = command;
      tied = false;
    } else if (distance == best) {
      // A tie with the current best blocks that suggestion; a later, smaller distance clears the
      // tie again.
      tied = true;
    }
  }
  if (nearest && !tied) return nearest;
  const auto begun = [&](const std::string& command) { return command.starts_with(word); };
  // The prefix fallback applies only when no unique near match exists, and only when exactly one
  // command begins with the word: "s" begins both "store" and "sign", so nothing is suggested.
  if (std::count_if(commands.begin(), commands.end(), begun) == 1) {
    return *std::find_if(commands.begin(), commands.end(), begun);
  }
  return std::nullopt;
}
