// vyrdb info: why a database does not open (its status and error text), or
// its group and every field of its descriptor record.
#include <cstdint>
#include <ostream>
#include <string>

#include "CommandError.h"
#include "Commands.h"
#include "DatabaseAccess.h"
#include "Dbclass.h"
#include "DescriptorRecord.h"
#include "Text.h"

namespace {

std::string TextField(const DescriptorRecord& record, const DescriptorField& field) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < field.Width; i += 2) {
    const std::uint8_t* unit = record.Bytes.data() + field.Offset + i;
    const auto value = static_cast<char16_t>(unit[0] | unit[1] << 8);
    if (value == 0) break;
    text += value;
  }
  return "\"" + Printable(text) + "\"";
}

std::string NumberField(const DescriptorRecord& record, const DescriptorField& field) {
  const std::uint8_t* p = record.Bytes.data() + field.Offset;
  const std::uint32_t value = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                              std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  return std::to_string(static_cast<std::int32_t>(value));
}

std::string BlockField(const DescriptorRecord& record, const DescriptorField& field) {
  std::size_t nonZero = 0;
  for (std::size_t i = 0; i < field.Width; ++i) nonZero += record.Bytes[field.Offset + i] != 0;
  return std::to_string(nonZero) + " of " + std::to_string(field.Width) + " bytes not zero";
}

std::string FieldLabel(const DescriptorField& field) {
  std::string label = "bytes " + std::to_string(field.Offset) + "-" +
                      std::to_string(field.Offset + field.Width - 1);
  if (field.Offset == kDescriptorGroupOffset) label += " (Group)";
  if (field.Offset == kDescriptorHiddenOffset) label += " (zeroed on reading)";
  return label;
}

void PrintDescriptor(const DescriptorRecord& record, std::ostream& out) {
  out << "descriptor record:\n";
  for (const DescriptorField& field : kDescriptorFields) {
    out << "  " << FieldLabel(field) << ": "
        << (field.IsText       ? TextField(record, field)
            : field.Width == 4 ? NumberField(record, field)
                               : BlockField(record, field))
        << '\n';
  }
}

}  // namespace

void InfoCommand(const InfoOptions& options, std::ostream& out) {
  const DatabaseName database = ParseDatabaseName(options.Database);
  TDbClass opened(database.Folder, database.Name, false);
  out << "database: " << platform::ToUtf8(DatabasePath(database)) << '\n'
      << "files: " << platform::ToUtf8(opened.GetDocFileName()) << ", "
      << platform::ToUtf8(opened.GetIdsFileName()) << ", "
      << platform::ToUtf8(opened.GetDicFileName()) << '\n'
      << "status: " << opened.GetStatus() << '\n';
  if (opened.GetStatus() != 0) {
    out << "error text:\n" << platform::ToUtf8(opened.GetErrorText()) << '\n';
    throw CommandError(platform::ToUtf8(DatabasePath(database)) + " does not open (status " +
                       std::to_string(opened.GetStatus()) + ")");
  }
  out << "group: " << opened.GetDescriptor().Group() << '\n';
  PrintDescriptor(opened.GetDescriptor(), out);
}
