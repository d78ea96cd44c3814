// vyrdb info: why a database does not open (its status and the file and
// reason), or its group and every field of its descriptor record; as text or
// as JSON.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "CommandError.h"
#include "Commands.h"
#include "DatabaseAccess.h"
#include "Dbclass.h"
#include "DescriptorRecord.h"
#include "Text.h"

namespace {

// Reads little-endian UTF-16 units until a zero unit or the field's end. The loop needs two bytes
// per unit, so an odd last byte is skipped: a width of 5 reads the units at offsets 0 and 2.
std::string TextField(const DescriptorRecord& record, const DescriptorField& field) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < field.Width; i += 2) {
    const std::uint8_t* unit = record.Bytes.data() + field.Offset + i;
    const auto value = static_cast<char16_t>(unit[0] | unit[1] << 8);
    if (value == 0) break;
    text += value;
  }
  return Printable(text);
}

// Four bytes, least significant first, reinterpreted as signed: bytes FF FF FF FF give -1. Callers
// use it only where IsNumber holds.
std::int32_t NumberField(const DescriptorRecord& record, const DescriptorField& field) {
  const std::uint8_t* p = record.Bytes.data() + field.Offset;
  const std::uint32_t value = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                              std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  return static_cast<std::int32_t>(value);
}

// The field's content is not shown, only how many of its bytes are set.
std::size_t NonZeroBytes(const DescriptorRecord& record, const DescriptorField& field) {
  std::size_t nonZero = 0;
  for (std::size_t i = 0; i < field.Width; ++i) nonZero += record.Bytes[field.Offset + i] != 0;
  return nonZero;
}

// Non-text fields of any width other than 4 fall through to the count of non-zero bytes.
bool IsNumber(const DescriptorField& field) {
  return !field.IsText && field.Width == 4;
}

// The range is inclusive: offset 8 and width 4 give "bytes 8-11".
std::string FieldLabel(const DescriptorField& field) {
  std::string label = "bytes " + std::to_string(field.Offset) + "-" +
                      std::to_string(field.Offset + field.Width - 1);
  if (field.Offset == kDescriptorGroupOffset) label += " (Group)";
  if (field.Offset == kDescriptorHiddenOffset) label += " (zeroed on reading)";
  return label;
}

// Walks kDescriptorFields in table order, with the same three cases as DescriptorJson.
void PrintDescriptor(const DescriptorRecord& record, std::ostream& out) {
  out << "descriptor record:\n";
  for (const DescriptorField& field : kDescriptorFields) {
    out << "  " << FieldLabel(field) << ": ";
    if (field.IsText) {
      out << '"' << TextField(record, field) << '"';
    } else if (IsNumber(field)) {
      out << NumberField(record, field);
    } else {
      out << NonZeroBytes(record, field) << " of " << field.Width << " bytes not zero";
    }
    out << '\n';
  }
}

// Keeps offset and width as numbers instead of FieldLabel's text, so the group and zeroed marks
// are not included.
nlohmann::json DescriptorJson(const DescriptorRecord& record) {
  nlohmann::json fields = nlohmann::json::array();
  for (const DescriptorField& field : kDescriptorFields) {
    nlohmann::json entry = {{"offset", field.Offset}, {"width", field.Width}};
    if (field.IsText) {
      entry["text"] = TextField(record, field);
    } else if (IsNumber(field)) {
      entry["number"] = NumberField(record, field);
    } else {
      entry["nonzero_bytes"] = NonZeroBytes(record, field);
    }
    fields.push_back(std::move(entry));
  }
  return fields;
}

}  // namespace

// Constructs TDbClass directly instead of calling OpenDatabase, so a database that fails to open
// still yields its status, reason and file names for the report.
void InfoCommand(const InfoOptions& options, std::ostream& out) {
  const DatabaseName database = ParseDatabaseName(options.Database);
  TDbClass opened(database.Folder, database.Name, false);
  const std::string path = platform::ToUtf8(DatabasePath(database));
  const bool opens = opened.GetStatus() == 0;
  const std::string reason = opens ? std::string() : StorageFailure(opened.GetErrorText());
  // In JSON, reason is null when the database opens, and group and descriptor are null when it
  // does not, so every key is always present.
  if (options.Json) {
    nlohmann::json info = {
        {"database", path},
        {"files",
         {platform::ToUtf8(opened.GetDocFileName()), platform::ToUtf8(opened.GetIdsFileName()),
          platform::ToUtf8(opened.GetDicFileName())}},
        {"opens", opens},
        {"status", opened.GetStatus()},
        {"reason", opens ? nlohmann::json() : nlohmann::json(reason)},
        {"group", opens ? nlohmann::json(opened.GetDescriptor().Group()) : nlohmann::json()},
        {"descriptor", opens ? DescriptorJson(opened.GetDescriptor()) : nlohmann::json()},
    };
    out << info.dump(2) << '\n';
  } else {
    out << "database: " << path << '\n'
        << "files: " << platform::ToUtf8(opened.GetDocFileName()) << ", "
        << platform::ToUtf8(opened.GetIdsFileName()) << ", "
        << platform::ToUtf8(opened.GetDicFileName()) << '\n'
        << "status: " << opened.GetStatus() << '\n';
    if (opens) {
      out << "group: " << opened.GetDescriptor().Group() << '\n';
      PrintDescriptor(opened.GetDescriptor(), out);
    } else {
      out << "does not open: " << reason << '\n';
    }
  }
  // Raised only after the report is written, so the output appears and the command still fails.
  // The reason is also passed on its own.
  if (!opens) throw CannotDo("cannot open " + path + ": " + reason, reason);
}
