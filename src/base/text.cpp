/*
 * Converts text between UTF-8 and UTF-16, turning each malformed unit into U+FFFD instead of
 * failing. Also compares strings without regard to ASCII case, replaces table-listed names in text
 * with values supplied by a callback, formats integers as UTF-16 digits, and recognises RTF data
 * by its opening marker.
 */
#include "base/text.h"

#include <algorithm>

namespace mv {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Code points from 0x10000 become a surrogate pair. For example U+1F600 gives 0xF600 after the
// subtraction, hence 0xD83D and 0xDE00.
void AppendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

// For example U+00E9 gives 0xC3 then 0xA9, and U+20AC gives 0xE2 0x82 0xAC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}
}  // namespace

std::u16string Utf8ToUtf16(std::string_view in) {
  std::u16string out;
  // The output never has more units than the input has bytes: each 1- to 3-byte sequence gives one
  // unit, each 4-byte sequence gives two, and each rejected byte gives one.
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    // The lead byte gives the number of continuation bytes: 0xxxxxxx 0, 110xxxxx 1, 1110xxxx 2,
    // 11110xxx 3. A stray continuation byte or 0xF8 and above gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // A sequence running past the end becomes one U+FFFD and only the lead byte is consumed, so
    // the remaining bytes are examined again on their own.
    if (extra < 0 || i + static_cast<size_t>(extra) >= in.size()) {
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 continuation
    // bytes.
    char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char t = static_cast<unsigned char>(in[i + k]);
      if ((t & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (t & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, values above U+10FFFF and encoded surrogates. For example C0 80
    // decodes to 0, below the 0x80 minimum, and yields two U+FFFD: one for C0, then one for the
    // stray 80.
    if (!ok || c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    AppendUtf16(out, c);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  // Only a starting size; a non-ASCII unit takes 2 to 4 bytes and the string grows as needed.
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      // A valid pair combines, for example 0xD83D 0xDE00 into 0x1F600, and both units are
      // consumed.
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // An unpaired surrogate becomes U+FFFD, written as EF BF BD.
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// Only A to Z are folded; every other unit, including non-ASCII letters, is compared as it is.
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Bytes are read as unsigned, so values from 0x80 upward pass through AsciiLower unchanged and are
// compared exactly.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(static_cast<unsigned char>(a[i])) != AsciiLower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

namespace {

bool MatchesAt(std::u16string_view text, std::size_t pos, const VariableName& row) {
  // Callers pass pos below text.size(), so the subtraction cannot wrap.
  if (text.size() - pos < row.name.size()) return false;
  const std::u16string_view candidate = text.substr(pos, row.name.size());
  return row.exact_case ? candidate == row.name : EqualsIgnoreAsciiCase(candidate, row.name);
}

// The first occurrence of the row's name at or after `from`; npos when there is none.
std::size_t FindName(std::u16string_view text, std::size_t from, const VariableName& row) {
  // An empty name would match at every position, so it is treated as never found and its row
  // replaces nothing.
  if (row.name.empty()) return std::u16string_view::npos;
  for (std::size_t pos = from; pos < text.size(); ++pos) {
    if (MatchesAt(text, pos, row)) return pos;
  }
  return std::u16string_view::npos;
}

}  // namespace

// Rows are applied in table order, so a later row also sees values inserted by earlier rows.
// value_of is called once per row and only when that row's name occurs.
void ReplaceNames(std::u16string& text, std::span<const VariableName> table,
                  const std::function<std::u16string(std::size_t)>& value_of) {
  for (std::size_t row = 0; row < table.size(); ++row) {
    std::size_t pos = FindName(text, 0, table[row]);
    if (pos == std::u16string::npos) continue;
    const std::u16string value = value_of(row);
    do {
      text.replace(pos, table[row].name.size(), value);
      // The search resumes after the inserted value, so a value that contains the name is not
      // replaced again. For example name %A% with value x%A% is replaced once and the loop ends.
      pos = FindName(text, pos + value.size(), table[row]);
    } while (pos != std::u16string::npos);
  }
}

// Negative numbers keep their minus sign; the ASCII digits widen unchanged into UTF-16.
std::u16string Decimal(std::int64_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

bool IsRichText(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kBom[] = {0xEF, 0xBB, 0xBF};
  // One leading UTF-8 byte-order mark is skipped before the marker test.
  if (bytes.size() >= 3 && std::equal(kBom, kBom + 3, bytes.begin())) bytes = bytes.subspan(3);
  static constexpr char kMarker[] = "{\\rtf";
  // The five bytes of "{\rtf" must match exactly, with case sensitivity; anything shorter is not
  // rich text.
  return bytes.size() >= 5 && std::equal(kMarker, kMarker + 5, bytes.begin());
}

}  // namespace mv
