/*
 * Text helpers shared across the program. They cover splitting and joining lists, reading and
 * formatting Decimal numbers, an MD5-derived key, reading and writing text files, a reversible
 * scrambling of text into letter pairs, and trimming blanks that include multi-byte ones. They
 * also escape values for SQL, HTML and query strings. Every function is independent of the others,
 * with no state apart from a few constant tables, so the functions can be called in any order.
 */
#include "store/TextTools.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace qw {

// Pieces are cut at each separator, with the last piece running to the end of the text. Empty text
// gives no pieces, and "a,b" gives "a" and "b".
TextList split(const std::string& text, char separator) {
  TextList pieces;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool last = i + 1 == text.size();
    if (text[i] == separator || last) {
      std::size_t end = last ? i + 1 : i;
      pieces.push_back(text.substr(begin, end - begin));
      begin = i + 1;
    }
  }
  return pieces;
}

std::string join(const TextList& items, const std::string& separator) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? separator : "") + items[i];
  return text;
}

// Returns the position of the first exact match, or -1 when the text is absent.
int indexOf(const TextList& list, const std::string& text) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == text) return static_cast<int>(i);
  return -1;
}

// Orders by std::string comparison, which is byte by byte and not locale-aware.
void sortList(TextList& list) { std::sort(list.begin(), list.end()); }

bool parseNumber(const std::string& text, Decimal& out) {
  // The emptiness test uses trimmed text, so text made only of blanks also reads 0. Non-empty text
  // goes to Decimal::parse as given.
  if (trim(text).empty()) {
    out = Decimal();
    return true;
  }
  std::optional<Decimal> number = Decimal::parse(text);
  if (!number) return false;
  out = *number;
  return true;
}

Decimal toNumber(const std::string& text) {
  Decimal value;
  return parseNumber(text, value) ? value : Decimal();
}

Decimal roundTo(const Decimal& x, int digits) { return x.rounded(digits); }

static std::string formatRounded(const Decimal& x, int places) {
  Decimal rounded = x.rounded(places);
  // A value that rounds to zero prints "0" when it is zero or negative. For example, -0.001 with
  // two places gives "0", while 0.001 goes on to toFixed.
  if (rounded.isZero() && x.sign() <= 0) return "0";
  return rounded.toFixed(places);
}

std::string format2(const Decimal& x) { return formatRounded(x, 2); }
std::string format4(const Decimal& x) { return formatRounded(x, 4); }

// Truncation drops the fraction without rounding.
std::string formatInt(const Decimal& x) { return x.truncated().text(); }

std::string format2Text(const std::string& text) { return format2(toNumber(text)); }
std::string format4Text(const std::string& text) { return format4(toNumber(text)); }
std::string formatF(const Decimal& x) { return x.toFixed(6); }

std::string md5Key(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  // An MD5 digest is 16 bytes, or 32 hex digits. This keeps the 16 digits starting at position 8
  // and upper-cases them.
  return toUpper(hexText(digest, length).substr(8, 16));
}

std::string hexText(const unsigned char* bytes, std::size_t length) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    // Each byte becomes its high nibble's digit followed by its low nibble's digit.
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 15];
  }
  return hex;
}

std::string readTextFile(const std::string& path) {
  // A file that cannot be opened reads as empty. Line breaks, including a CR before LF, are
  // dropped, so "a\r\nb" reads as "ab".
  std::ifstream in(path, std::ios::binary);
  std::string text, line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += line;
  }
  return text;
}

void writeTextFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // When the file cannot be opened, nothing is written and the call still returns without
  // reporting it. Otherwise a NUL byte is written after the text.
  if (!out) return;
  out << text;
  out.put('\0');
}

static std::uint16_t nextKey(unsigned c, std::uint16_t key) {
  // The modulus keeps the key to 16 bits. The next key depends on the byte just produced, so each
  // output byte depends on all the bytes before it.
  return static_cast<std::uint16_t>(((c + key) * 39599u + 99033u) % 65536u);
}

std::string scrambleText(const std::string& text, std::uint16_t key) {
  std::string out;
  out.reserve(text.size() * 2);
  for (unsigned char b : text) {
    // Each byte is XORed with the key's high byte, giving c from 0 to 255. c is written as two
    // letters, c/26 then c%26, so the first letter is always in 'A'..'J'. For example, c = 27
    // becomes "BB". The output is twice the length of the input.
    unsigned c = (b ^ (key >> 8)) & 0xFF;
    key = nextKey(c, key);
    out += static_cast<char>('A' + c / 26);
    out += static_cast<char>('A' + c % 26);
  }
  return out;
}

std::string unscrambleText(const std::string& text, std::uint16_t key) {
  std::string out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    // Inverts the letter pair: 'A'*26 + 'A' = 1755, so "BB" gives 66*26 + 66 - 1755 = 27. The key
    // advances from the same c as in scrambleText, which keeps the two directions in step. A
    // trailing odd character is ignored.
    int c = static_cast<unsigned char>(text[i]) * 26 + static_cast<unsigned char>(text[i + 1]) - 1755;
    unsigned cc = static_cast<unsigned>(c) & 0xFF;
    out += static_cast<char>((cc ^ (key >> 8)) & 0xFF);
    key = nextKey(cc, key);
  }
  return out;
}

namespace {

// The blanks trim removes: ASCII spaces and line breaks, and the no-break and
// ideographic (full-width) spaces an input method types.
const char* const kBlanks[] = {" ", "\t", "\r", "\n", "\xC2\xA0", "\xE3\x80\x80"};

// The length of the blank that starts at `at`, or ends just before `at` when
// `before` is set; 0 when there is none.
std::size_t blankLength(const std::string& text, std::size_t at, bool before) {
  for (const char* blank : kBlanks) {
    std::size_t size = std::char_traits<char>::length(blank);
    // The length test comes first so that neither at - size nor the compare reaches outside the
    // text.
    if (before ? at < size : text.size() - at < size) continue;
    if (text.compare(before ? at - size : at, size, blank) == 0) return size;
  }
  return 0;
}

}  // namespace

std::string trim(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  // Blanks are removed whole, including the two- and three-byte ones, and removal repeats until a
  // non-blank byte is reached.
  while (begin < end) {
    std::size_t blank = blankLength(text, begin, false);
    if (blank == 0) break;
    begin += blank;
  }
  while (end > begin) {
    std::size_t blank = blankLength(text, end, true);
    if (blank == 0) break;
    end -= blank;
  }
  return text.substr(begin, end - begin);
}

std::string toUpper(const std::string& text) {
  std::string out = text;
  // Only ASCII letters change. UTF-8 bytes are all 0x80 or above, so Chinese text passes through
  // unchanged.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  // compare clamps to the text's length, so a prefix longer than the text gives false.
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  // The search resumes after the inserted text, so a replacement that contains from, such as "'"
  // becoming "''", is not scanned again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string sqlEscape(const std::string& value) { return replaceAll(value, "'", "''"); }

std::string sqlQuote(const std::string& value) { return "'" + sqlEscape(value) + "'"; }

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An optional minus, digits with at most one decimal point, at least one digit.
bool isPlainDecimal(const std::string& text) {
  // A lone "-" has no digit and is refused. ".5" and "5." are accepted.
  std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  bool digits = false, point = false;
  for (; at < text.size(); ++at) {
    if (isDigit(text[at])) {
      digits = true;
    } else if (text[at] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

}  // namespace

std::string sqlNumber(const std::string& value) {
  std::string body = trim(value);
  // Commas are removed before the test, so " 1,234.50 " is written as 1234.50. Anything else, such
  // as "1e3", is quoted from the original untrimmed value.
  body.erase(std::remove(body.begin(), body.end(), ','), body.end());
  if (isPlainDecimal(body)) return body;
  return sqlQuote(value);
}

bool isIdentifier(const std::string& name) {
  // The 63-character limit matches the width of the name columns in the dictionary tables.
  if (name.empty() || name.size() > 63) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) {
    return letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$';
  });
}

std::string optionTag(const std::string& value, const std::string& text) {
  return "<option value='" + htmlEscape(value) + "'>" + htmlEscape(text) + "</option>";
}

std::string valueOf(const TextMap& map, const std::string& key) {
  auto found = map.find(key);
  return found == map.end() ? std::string() : found->second;
}

std::string htmlEscape(const std::string& value) {
  // Only the five characters that matter in element text and in quoted attribute values are
  // replaced; every other byte is copied as it is.
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Well-formed UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF.
bool isUtf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    // The lead byte sets the sequence length. Continuation bytes and stray lead bytes give 0 and
    // fail.
    std::size_t size = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (size == 0 || at + size > text.size()) return false;
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    std::uint32_t code = size == 1 ? lead : lead & (0xFF >> (size + 1));
    for (std::size_t i = 1; i < size; ++i) {
      unsigned char next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The smallest table rejects overlong forms. For example, "\xC0\x80" decodes to 0, which is
    // below 0x80.
    if (code < smallest[size] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    at += size;
  }
  return true;
}

}  // namespace

std::string urlEncode(const std::string& value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : value) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte)) {
      out += c;
    } else {
      out += '%';
      // Hex digits are upper-case. A space becomes "%20", and a three-byte Chinese character
      // becomes three %XX groups.
      out += digits[byte >> 4];
      out += digits[byte & 0xF];
    }
  }
  return out;
}

std::string urlDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      out += text[at];
      continue;
    }
    // Two hex digits must follow the '%'. For example, "%4" at the end, or "%G1", returns the
    // whole input unchanged.
    int high = at + 2 < text.size() ? hexValue(text[at + 1]) : -1;
    int low = high >= 0 ? hexValue(text[at + 2]) : -1;
    if (low < 0) return text;
    out += static_cast<char>(high * 16 + low);
    at += 2;
  }
  // Decoded bytes that are not valid UTF-8 also give back the input as it was given.
  return isUtf8(out) ? out : text;
}

}  // namespace qw
