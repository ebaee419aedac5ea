#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "store/Decimal.h"
#include "store/Types.h"

// The text and number tools every bean shares.
namespace qw {

TextList split(const std::string& text, char separator);
// The items one after another with separator between them.
std::string join(const TextList& items, const std::string& separator);
int indexOf(const TextList& list, const std::string& text);
void sortList(TextList& list);

// A number as people type it (Decimal::parse); empty text reads 0. False,
// with out left alone, when the text is not a number.
bool parseNumber(const std::string& text, Decimal& out);
// As parseNumber, but text that is not a number reads 0.
Decimal toNumber(const std::string& text);
Decimal roundTo(const Decimal& x, int digits);  // half away from zero
// Money with two decimals, quantities and rates with four. Zero and every
// negative value that rounds to zero print "0"; a positive one that rounds
// to zero prints "0.00" ("0.0000"). A value in an error state prints nothing.
std::string format2(const Decimal& x);
std::string format4(const Decimal& x);
std::string formatInt(const Decimal& x);  // the integer part
std::string format2Text(const std::string& text);
std::string format4Text(const std::string& text);
std::string formatF(const Decimal& x);  // "%f": six decimals

std::string md5Key(const std::string& text);
// Bytes as lower-case hexadecimal digits, two per byte.
std::string hexText(const unsigned char* bytes, std::size_t length);

std::string readTextFile(const std::string& path);
void writeTextFile(const std::string& path, const std::string& text);

std::string scrambleText(const std::string& text, std::uint16_t key);
std::string unscrambleText(const std::string& text, std::uint16_t key);
constexpr std::uint16_t kXmlKey = 6185;

// The text without blanks at either end: spaces, tabs, line breaks, and the
// no-break and ideographic (full-width) spaces.
std::string trim(const std::string& text);
std::string toUpper(const std::string& text);
bool startsWith(const std::string& text, const std::string& prefix);
std::string replaceAll(std::string text, const std::string& from, const std::string& to);

// The one quoting helper: every text value the system puts between single
// quotes in SQL passes through it, so a quote inside a value is stored as typed.
std::string sqlEscape(const std::string& value);
// The value escaped and between single quotes, ready to stand in a statement.
std::string sqlQuote(const std::string& value);
// A number for SQL: a plain decimal literal (thousands separators removed) is
// written bare; anything else is quoted as text, so the engine converts it or
// rejects it and the value can never become part of the statement.
std::string sqlNumber(const std::string& value);
// Table and column names that come from forms or definitions must have the
// shape of a plain identifier before they are written into SQL.
bool isIdentifier(const std::string& name);

// The one escaping helper for values written into HTML markup.
std::string htmlEscape(const std::string& value);
// "<option value='" + value + "'>" + text + "</option>", both escaped.
std::string optionTag(const std::string& value, const std::string& text);

// A value written into a link's query string: every byte but ASCII letters,
// digits and "-_.~" as %XX, so "&", "=", "#", blanks and Chinese text travel
// as one value.
std::string urlEncode(const std::string& value);
// A value read from a query string with its %XX sequences decoded as UTF-8;
// the text as given when a sequence is malformed or the bytes are not UTF-8.
// "+" stays "+".
std::string urlDecode(const std::string& text);

// The value of a key of a form or map; empty when the key is missing.
std::string valueOf(const TextMap& map, const std::string& key);

}  // namespace qw
