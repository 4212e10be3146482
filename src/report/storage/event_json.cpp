#include "report/storage/event_json.h"

#include <cstdint>

namespace dovaze {

// A stored map is one flat object of texts, so this is a reader and writer of
// just that: a general JSON library cost the DLL a parser, a number reader
// (strtod) and a document type it never used. Both sides follow the rules the
// rows were first written and read with: strict UTF-8 (no overlong forms, no
// surrogates), escapes only for quotes, backslashes and control characters,
// and the last of two equal keys wins.

namespace {

// Length of the valid UTF-8 sequence at s[i] (a byte of 0x80 or above), or 0;
// then *good is how many of its bytes were a valid start (0: the first byte
// itself cannot start one).
size_t Utf8SequenceAt(std::string_view s, size_t i, size_t* good) {
  const auto c = static_cast<uint8_t>(s[i]);
  size_t need;
  uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c == 0xE0) {
    need = 2, lo = 0xA0;
  } else if (c >= 0xE1 && c <= 0xEF) {
    need = 2;
    if (c == 0xED) hi = 0x9F;
  } else if (c == 0xF0) {
    need = 3, lo = 0x90;
  } else if (c >= 0xF1 && c <= 0xF4) {
    need = 3;
    if (c == 0xF4) hi = 0x8F;
  } else {
    *good = 0;
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    const auto b = i + k < s.size() ? static_cast<uint8_t>(s[i + k]) : 0;
    if (i + k >= s.size() || b < lo || b > hi) {
      *good = k;
      return 0;
    }
    lo = 0x80, hi = 0xBF;
  }
  return need + 1;
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";

void AppendQuoted(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c >= 0x80) {
      size_t good = 0;
      if (const size_t n = Utf8SequenceAt(s, i, &good)) {
        out.append(s, i, n);
        i += n;
      } else {
        // The broken start is replaced; the byte that broke it starts anew.
        out += kReplacement;
        i += good ? good : 1;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

class FlatReader {
 public:
  explicit FlatReader(std::string_view text) : s_(text) {}

  std::optional<EventParams> Object() {
    // A leading byte-order mark is allowed, as the first reader allowed it.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    EventParams params;
    if (!Take('{')) return std::nullopt;
    if (!Take('}')) {
      do {
        std::string key, value;
        if (!Text(key) || !Take(':') || !Text(value)) return std::nullopt;
        params[std::move(key)] = std::move(value);
      } while (Take(','));
      if (!Take('}')) return std::nullopt;
    }
    SkipSpace();
    // The first reader took a NUL byte for the end of the text.
    if (pos_ != s_.size() && s_[pos_] != '\0') return std::nullopt;
    return params;
  }

 private:
  void SkipSpace() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }

  bool Take(char c) {
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == c) return ++pos_, true;
    return false;
  }

  bool Hex4(uint32_t& v) {
    if (s_.size() - pos_ < 4) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[pos_++];
      const int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (d < 0) return false;
      v = v << 4 | static_cast<uint32_t>(d);
    }
    return true;
  }

  static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool Escape(std::string& out) {
    if (pos_ >= s_.size()) return false;
    switch (s_[pos_++]) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    uint32_t cp;
    if (!Hex4(cp) || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // Only as the first half of a pair.
      uint32_t low;
      if (s_.substr(pos_, 2) != "\\u") return false;
      pos_ += 2;
      if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(out, cp);
    return true;
  }

  bool Text(std::string& out) {
    if (!Take('"')) return false;
    while (pos_ < s_.size()) {
      const auto c = static_cast<uint8_t>(s_[pos_]);
      if (c == '"') return ++pos_, true;
      if (c == '\\') {
        ++pos_;
        if (!Escape(out)) return false;
      } else if (c < 0x20) {
        return false;
      } else if (c < 0x80) {
        out += static_cast<char>(c);
        ++pos_;
      } else {
        size_t good;
        const size_t n = Utf8SequenceAt(s_, pos_, &good);
        if (n == 0) return false;
        out.append(s_, pos_, n);
        pos_ += n;
      }
    }
    return false;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

}  // namespace

std::string ParamsToJson(const EventParams& params) {
  std::string out = "{";
  for (const auto& [key, value] : params) {
    if (out.size() > 1) out += ',';
    AppendQuoted(out, key);
    out += ':';
    AppendQuoted(out, value);
  }
  return out += '}';
}

std::optional<EventParams> JsonToParams(std::string_view text) { return FlatReader(text).Object(); }

}  // namespace dovaze
