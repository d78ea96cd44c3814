/*
 * Builds the text that reports the previous signature record, turns a clock moment into a number,
 * and picks the sequence for a new record. The sequence comes from the number asked for, one above
 * a verified previous record, or the clock, checked in that order. Only a Verified record's
 * Sequence is ever read, so a record of any other kind leaves the asked number or the clock to
 * decide.
 */
#include "SignatureSequence.h"

#include <limits>

#include "CommandError.h"

std::string Described(const PreviousRecord& previous) {
  switch (previous.What) {
    case PreviousRecord::Kind::None:
      return "none";
    case PreviousRecord::Kind::Verified:
      return "sequence " + std::to_string(previous.Sequence) + ", signed by this key";
    case PreviousRecord::Kind::NotVerified:
      return "not signed by this key, not followed";
    case PreviousRecord::Kind::Damaged:
      return "damaged, not followed";
    case PreviousRecord::Kind::FirstLayout:
      return "of the first layout, not followed";
    case PreviousRecord::Kind::TooLarge:
      return "too large, not followed";
  }
  // Reached only when What holds a value outside the listed enumerators, and then the description
  // is empty.
  return {};
}

std::uint64_t ClockSequence(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  const sys_days day = floor<days>(moment);
  const year_month_day date(day);
  // Measures from midnight of the same day and truncates to whole seconds, so a fractional second
  // never changes the number.
  const hh_mm_ss time(floor<seconds>(moment - day));
  std::uint64_t number = static_cast<std::uint64_t>(static_cast<int>(date.year()));
  for (const std::uint64_t part : {std::uint64_t{static_cast<unsigned>(date.month())},
                                   std::uint64_t{static_cast<unsigned>(date.day())},
                                   static_cast<std::uint64_t>(time.hours().count()),
                                   static_cast<std::uint64_t>(time.minutes().count()),
                                   static_cast<std::uint64_t>(time.seconds().count())}) {
    // Each pass shifts the number two decimal digits left and adds the next field, so month 7 then
    // day 9 append 0709.
    number = number * 100 + part;
  }
  return number;
}

ChosenSequence ChooseSequence(const PreviousRecord& previous, std::optional<std::uint64_t> asked,
                              std::uint64_t clock) {
  const bool verified = previous.What == PreviousRecord::Kind::Verified;
  if (asked) {
    // An asked number equal to the verified previous one is refused too; when the previous record
    // is not verified, any asked number passes.
    if (verified && *asked <= previous.Sequence) {
      throw CommandError("--sequence must be above " + std::to_string(previous.Sequence) +
                             ", the number of the record this key signed before",
                         ExitCode::Usage);
    }
    return {*asked, "given by --sequence"};
  }
  // One above the largest value would wrap round to 0, so signing stops here instead.
  if (verified && previous.Sequence == std::numeric_limits<std::uint64_t>::max()) {
    throw CommandError("the sequence number signed before cannot grow any more");
  }
  // A tie also moves one above: previous 20 with clock 20 gives 21.
  if (verified && previous.Sequence >= clock) {
    return {previous.Sequence + 1, "one above the record found before (the signing clock gives " +
                                       std::to_string(clock) + ")"};
  }
  return {clock, "the signing clock, UTC date and time"};
}
