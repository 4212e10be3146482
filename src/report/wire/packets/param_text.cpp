/*
 * Turns key/value pairs into one line of text and back. BuildParamText reserves room, then sends
 * each pair through AppendEscaped, so the only bare "&" and "=" in its output are separators.
 * ParseParamText relies on that: it cuts at "&", then at "=", and only then runs Unescape on the
 * two halves, so an escaped separator inside a value cannot split it.
 */
#include "report/wire/packets/param_text.h"

#include <algorithm>

#include "report/wire/codec/codec_status.h"

namespace dovaze {

namespace {

// The four bytes that separate pairs and keys from values on the server; each
// is written as "%" and its two upper-case hex digits. A byte table keeps the
// scan of ordinary bytes to one load each.
struct SpecialTable {
  bool is[256];
};
constexpr SpecialTable MakeSpecials() {
  SpecialTable t{};
  // The cast keeps the index in 0 to 255 where char is signed.
  for (char c : {'|', '&', '=', '+'}) t.is[static_cast<uint8_t>(c)] = true;
  return t;
}
constexpr SpecialTable kSpecial = MakeSpecials();

// Copies runs of ordinary bytes whole and breaks only at a special one: "a=b" appends "a", then
// "%3D", then "b". On failure the bytes already appended stay in the output.
int AppendEscaped(ByteString& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  size_t run = 0;  // start of the bytes copied unchanged in one go
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (!kSpecial.is[c]) continue;
    const char escaped[3] = {'%', kHex[c >> 4], kHex[c & 15]};
    if (int r = out.Append(text.data() + run, i - run); r != CODEC_OK) return r;
    if (int r = out.Append(escaped, sizeof escaped); r != CODEC_OK) return r;
    run = i + 1;
  }
  return out.Append(text.data() + run, text.size() - run);
}

void Unescape(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A code needs all three of its bytes: a trailing "%7" is kept as it is, and so are other
    // codes such as "%41" or the lower-case "%7c".
    if (text[i] == '%' && i + 3 <= text.size()) {
      const std::string_view code = text.substr(i, 3);
      char c = 0;
      if (code == "%7C") c = '|';
      if (code == "%26") c = '&';
      if (code == "%3D") c = '=';
      if (code == "%2B") c = '+';
      if (c) {
        out.push_back(c);
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
}

}  // namespace

bool BuildParamText(const PairArray& pairs, ByteString& out) {
  out.Clear();
  if (pairs.size() == 0) return false;
  size_t estimate = 0;
  // The 2 is for "=" and "&"; the two extra bytes of each escape are not counted.
  for (size_t i = 0; i < pairs.size(); ++i)
    estimate += pairs.Key(i).size() + pairs.Value(i).size() + 2;
  if (out.Reserve(estimate + 1) != CODEC_OK) return false;
  bool first = true;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const std::string_view key = pairs.Key(i), value = pairs.Value(i);
    // The skip comes before the separator is written, and `first` changes only after a written
    // pair, so a skipped pair leaves no stray "&".
    if (key.size() > kMaxParamKeyLength || value.size() > kMaxParamValueLength) continue;
    if (!first && out.AppendByte('&') != CODEC_OK) return false;
    if (AppendEscaped(out, key) != CODEC_OK || out.AppendByte('=') != CODEC_OK ||
        AppendEscaped(out, value) != CODEC_OK) {
      return false;
    }
    first = false;
  }
  return true;
}

bool ParseParamText(std::string_view text, std::vector<std::pair<std::string, std::string>>& out) {
  out.clear();
  if (text.empty()) return true;
  for (size_t start = 0;;) {
    // On the last piece find gives npos, which min turns into the text size.
    const size_t end = std::min(text.find('&', start), text.size());
    const std::string_view piece = text.substr(start, end - start);
    const size_t eq = piece.find('=');
    // Pairs parsed before the bad piece stay in the output. "a=1&" ends in an empty piece and so
    // fails here.
    if (eq == std::string_view::npos) return false;
    std::string key, value;
    Unescape(piece.substr(0, eq), key);
    // Only the first "=" divides: "a=b=c" gives the key "a" and the value "b=c".
    Unescape(piece.substr(eq + 1), value);
    out.emplace_back(std::move(key), std::move(value));
    if (end == text.size()) return true;
    start = end + 1;
  }
}

}  // namespace dovaze
