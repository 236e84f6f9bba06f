// The msgpack form of values (the host's DynamicValue), driven by the type.
#include <bit>
#include <cmath>
#include <cstring>

#include "pluginsdk/value/internal.h"
#include "pluginsdk/value/value.h"

namespace tarvenix::pluginsdk::value {

namespace {

// ---------------------------------------------------------------- writing

class Writer {
 public:
  std::string Take() { return std::move(out_); }

  void Nil() { byte(0xc0); }
  void Bool(bool b) { byte(b ? 0xc3 : 0xc2); }
  // The length is passed explicitly because the bytes include zeros, at which a plain C string
  // would end. They are a one-byte extension of type 0 with a zero payload.
  void Unknown() { out_.append("\xd4\x00\x00", 3); }

  // The most compact code, as the host writes integers: non-negative values
  // as positive fixint or uint, negative ones as negative fixint or int.
  void Int(int64_t n) {
    // For example, 5 is the single byte 05, 200 is cc c8 and 300 is cd 01 2c.
    if (n >= 0) {
      auto u = static_cast<uint64_t>(n);
      if (u <= 0x7f) byte(static_cast<uint8_t>(u));
      else if (u <= 0xff) { byte(0xcc); bigEndian(u, 1); }
      else if (u <= 0xffff) { byte(0xcd); bigEndian(u, 2); }
      else if (u <= 0xffffffff) { byte(0xce); bigEndian(u, 4); }
      else { byte(0xcf); bigEndian(u, 8); }
      return;
    }
    // The cast keeps the two's complement bits, so the low bytes are already the narrower signed
    // form: -5 is fb, and -200, below the int8 range, is d1 ff 38.
    auto u = static_cast<uint64_t>(n);
    if (n >= -32) byte(static_cast<uint8_t>(u));
    else if (n >= INT8_MIN) { byte(0xd0); bigEndian(u, 1); }
    else if (n >= INT16_MIN) { byte(0xd1); bigEndian(u, 2); }
    else if (n >= INT32_MIN) { byte(0xd2); bigEndian(u, 4); }
    else { byte(0xd3); bigEndian(u, 8); }
  }

  void Float64(double d) {
    byte(0xcb);
    bigEndian(std::bit_cast<uint64_t>(d), 8);
  }

  void Str(std::string_view s) {
    auto n = s.size();
    // Up to 31 bytes the length sits in the low five bits of the code, so "hello" starts with a5.
    if (n <= 31) byte(static_cast<uint8_t>(0xa0 | n));
    else if (n <= 0xff) { byte(0xd9); bigEndian(n, 1); }
    else if (n <= 0xffff) { byte(0xda); bigEndian(n, 2); }
    else { byte(0xdb); bigEndian(n, 4); }
    out_.append(s);
  }

  void Bin(std::string_view s) {
    auto n = s.size();
    // Unlike str, bin has no short form, so even an empty one takes a code and a length byte.
    if (n <= 0xff) { byte(0xc4); bigEndian(n, 1); }
    else if (n <= 0xffff) { byte(0xc5); bigEndian(n, 2); }
    else { byte(0xc6); bigEndian(n, 4); }
    out_.append(s);
  }

  void ArrayLen(size_t n) {
    if (n <= 15) byte(static_cast<uint8_t>(0x90 | n));
    else if (n <= 0xffff) { byte(0xdc); bigEndian(n, 2); }
    else { byte(0xdd); bigEndian(n, 4); }
  }

  // Counts entries, not items: the caller must follow it with exactly n pairs of key and value.
  void MapLen(size_t n) {
    if (n <= 15) byte(static_cast<uint8_t>(0x80 | n));
    else if (n <= 0xffff) { byte(0xde); bigEndian(n, 2); }
    else { byte(0xdf); bigEndian(n, 4); }
  }

 private:
  void byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void bigEndian(uint64_t v, int bytes) {
    // Highest byte first: 300 in two bytes gives 01, then 2c.
    for (int i = bytes - 1; i >= 0; --i) byte(static_cast<uint8_t>(v >> (8 * i)));
  }

  std::string out_;
};

// Writes v in the shape type asks for, calling itself for each element. Unlike the JSON encoder it
// has a form for unknowns, and it reports no errors.
void encode(Value const& v, Type const& type, NumberForm numbers, Writer& w) {
  // A dynamic slot carries the value's own type along with it.
  if (type.kind() == Kind::kDynamic && v.type().kind() != Kind::kDynamic) {
    // The pair is the type as JSON in a bin, then the value. It is written ahead of the unknown
    // and null checks, so those keep their concrete type too. Passing the value's own type below
    // prevents a second wrapping.
    w.ArrayLen(2);
    w.Bin(v.type().ToJSON());
    encode(v, v.type(), numbers, w);
    return;
  }
  if (v.IsUnknown()) {
    w.Unknown();
    return;
  }
  if (v.IsNull()) {
    w.Nil();
    return;
  }
  // The elements below are written by the target type, so the value is brought to that type first.
  if (!(v.type() == type)) {
    auto converted = Convert(v, type);
    if (converted) encode(*converted, type, numbers, w);
    else encode(v, v.type(), numbers, w);  // the host names the mismatch
    return;
  }
  switch (type.kind()) {
    case Kind::kString: w.Str(v.AsString()); return;
    case Kind::kNumber: {
      auto const& n = v.AsNumber();
      // In this form even integers are written as strings. Otherwise the narrowest exact form is
      // chosen: an integer code, text for a decimal that no double holds exactly, or a double.
      if (numbers == NumberForm::kDecimalText) w.Str(n.ToString());
      else if (n.IsInt()) w.Int(n.AsInt());
      else if (n.IsDecimal()) w.Str(n.ToString());
      else w.Float64(n.AsDouble());
      return;
    }
    case Kind::kBool: w.Bool(v.AsBool()); return;
    case Kind::kList:
    case Kind::kSet:
      w.ArrayLen(v.Elements().size());
      for (auto const& e : v.Elements()) encode(e, type.Element(), numbers, w);
      return;
    case Kind::kMap:
      w.MapLen(v.MapElements().size());
      for (auto const& [key, e] : v.MapElements()) {
        w.Str(key);
        encode(e, type.Element(), numbers, w);
      }
      return;
    case Kind::kObject: {
      auto const& types = type.Attributes();
      // Count and order come from the type, not the value, and a missing attribute is written as
      // nil. The reader relies on this, as decodeObject refuses any other number of entries.
      w.MapLen(types.size());
      for (auto const& [name, at] : types) {
        w.Str(name);
        auto const* a = v.Attribute(name);
        if (a) encode(*a, at, numbers, w);
        else w.Nil();
      }
      return;
    }
    // Only a value whose own type is dynamic gets here; concrete ones were written as a pair
    // above.
    case Kind::kDynamic: w.Nil(); return;
  }
}

// ---------------------------------------------------------------- reading

class Reader {
 public:
  // Keeps a view of the input, and the views handed out by Bytes point into it too, so the buffer
  // must outlive them.
  explicit Reader(std::string_view in) : in_(in) {}

  bool AtEnd() const { return pos_ >= in_.size(); }
  size_t Remaining() const { return in_.size() - pos_; }
  // Does no bounds check, so the caller must have ruled out AtEnd(). Skip likewise trusts its
  // caller to pass no more than Remaining().
  uint8_t Peek() const { return static_cast<uint8_t>(in_[pos_]); }
  void Skip(size_t n) { pos_ += n; }

  bool Byte(uint8_t& b) {
    if (AtEnd()) return false;
    b = static_cast<uint8_t>(in_[pos_++]);
    return true;
  }

  bool BigEndian(int bytes, uint64_t& v) {
    // On short input nothing is consumed and v is left as it was.
    if (Remaining() < static_cast<size_t>(bytes)) return false;
    v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<uint8_t>(in_[pos_++]);
    return true;
  }

  bool Bytes(uint64_t n, std::string_view& out) {
    // Comparing with what remains, in 64 bits, avoids both an overflowing pos_ + n and a length
    // cut short by the cast.
    if (Remaining() < n) return false;
    out = in_.substr(pos_, static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    return true;
  }

 private:
  std::string_view in_;
  size_t pos_ = 0;
};

// The first range holds the fixed-size extensions of 1 to 16 payload bytes, the second those with
// a length field of 1, 2 or 4 bytes.
bool isExtension(uint8_t c) { return (c >= 0xd4 && c <= 0xd8) || (c >= 0xc7 && c <= 0xc9); }

// Reads over one extension value, whatever its type code and payload.
bool skipExtension(Reader& r) {
  uint8_t c = 0;
  if (!r.Byte(c)) return false;
  uint64_t len = 0;
  switch (c) {
    case 0xd4: len = 1; break;
    case 0xd5: len = 2; break;
    case 0xd6: len = 4; break;
    case 0xd7: len = 8; break;
    case 0xd8: len = 16; break;
    case 0xc7: if (!r.BigEndian(1, len)) return false; break;
    case 0xc8: if (!r.BigEndian(2, len)) return false; break;
    case 0xc9: if (!r.BigEndian(4, len)) return false; break;
    default: return false;
  }
  std::string_view ignored;
  // The length excludes the type code, hence the extra byte. For the three bytes written by
  // Unknown(), len is 1 and two bytes are read after the code.
  return r.Bytes(1 + len, ignored);  // the type code, then the payload
}

// A str or bin value.
bool readString(Reader& r, std::string_view& out) {
  uint8_t c = 0;
  if (!r.Byte(c)) return false;
  uint64_t len = 0;
  // The low five bits are the length, so a3 announces three bytes. The str and bin codes with
  // equal length fields share a branch below.
  if (c >= 0xa0 && c <= 0xbf) len = c & 0x1f;
  else if (c == 0xd9 || c == 0xc4) { if (!r.BigEndian(1, len)) return false; }
  else if (c == 0xda || c == 0xc5) { if (!r.BigEndian(2, len)) return false; }
  else if (c == 0xdb || c == 0xc6) { if (!r.BigEndian(4, len)) return false; }
  else return false;
  return r.Bytes(len, out);
}

// An array length; each element takes at least one byte.
bool readArrayLen(Reader& r, uint64_t& len) {
  uint8_t c = 0;
  if (!r.Byte(c)) return false;
  if (c >= 0x90 && c <= 0x9f) len = c & 0x0f;
  else if (c == 0xdc) { if (!r.BigEndian(2, len)) return false; }
  else if (c == 0xdd) { if (!r.BigEndian(4, len)) return false; }
  else return false;
  // Bounds the count before decodeElements reserves room for it: a five-byte input claiming four
  // billion elements is refused here, not after a huge allocation.
  return len <= r.Remaining();
}

// A map length; each entry takes at least two bytes.
bool readMapLen(Reader& r, uint64_t& len) {
  uint8_t c = 0;
  if (!r.Byte(c)) return false;
  if (c >= 0x80 && c <= 0x8f) len = c & 0x0f;
  else if (c == 0xde) { if (!r.BigEndian(2, len)) return false; }
  else if (c == 0xdf) { if (!r.BigEndian(4, len)) return false; }
  else return false;
  // The count has at most 32 bits, so doubling it cannot overflow the 64-bit len.
  return 2 * len <= r.Remaining();
}

// Reads the integer and float codes; numbers sent as text are handled by the caller. Truncated
// input breaks out of the switch to the shared error at the end.
Result<Number> readNumber(Reader& r) {
  uint8_t c = 0;
  if (!r.Byte(c)) return Error("number is required", ErrorKind::kDecode);
  uint64_t u = 0;
  if (c <= 0x7f) return Number::Int(c);
  // The byte is the number itself in two's complement, so fb is -5.
  if (c >= 0xe0) return Number::Int(static_cast<int8_t>(c));
  switch (c) {
    case 0xcc: case 0xcd: case 0xce: case 0xcf: {
      // The four codes are consecutive and the width doubles with each: cc is 1 byte, cd 2, ce 4
      // and cf 8.
      int bytes = 1 << (c - 0xcc);
      if (!r.BigEndian(bytes, u)) break;
      // Larger values don't fit the int64 form and go through the decimal parser. There
      // 9223372036854775808 becomes a double, being exactly one, while 18446744073709551615 stays
      // decimal text.
      if (u <= static_cast<uint64_t>(INT64_MAX)) return Number::Int(static_cast<int64_t>(u));
      return Number::Parse(std::to_string(u));
    }
    // Narrowing to the width that was read restores the sign: the payload c8 is 200 unsigned and
    // -56 as int8.
    case 0xd0: if (!r.BigEndian(1, u)) break; return Number::Int(static_cast<int8_t>(u));
    case 0xd1: if (!r.BigEndian(2, u)) break; return Number::Int(static_cast<int16_t>(u));
    case 0xd2: if (!r.BigEndian(4, u)) break; return Number::Int(static_cast<int32_t>(u));
    case 0xd3: if (!r.BigEndian(8, u)) break; return Number::Int(static_cast<int64_t>(u));
    case 0xca:
    case 0xcb: {
      double d = 0;
      if (c == 0xca) {
        if (!r.BigEndian(4, u)) break;
        d = std::bit_cast<float>(static_cast<uint32_t>(u));
      } else {
        if (!r.BigEndian(8, u)) break;
        d = std::bit_cast<double>(u);
      }
      // Must come before Number::Float, which asserts that it is not given a NaN.
      if (std::isnan(d)) return Error("NaN is not a valid number", ErrorKind::kDecode);
      // A whole number within int64 range becomes an integer here, so 3.0 decodes equal to 3.
      return Number::Float(d);
    }
    default:
      break;
  }
  return Error("number is required", ErrorKind::kDecode);
}

class Decoder {
 public:
  explicit Decoder(std::string_view in) : r_(in) {}

  // Reads one value from the current position. Peeking leaves the code byte in place for the
  // helper that ends up consuming it, and the end check has to come first because Peek does not
  // make one.
  Result<Value> Decode(Type const& type, int depth) {
    if (depth > internal::kMaxValueDepth) return fail("value nested too deeply");
    if (r_.AtEnd()) return fail("unexpected end of msgpack data");
    uint8_t c = r_.Peek();
    // Any extension is an unknown: the host has no other kind of extension,
    // and newer hosts put refinements of the unknown in its payload.
    if (isExtension(c)) {
      if (!skipExtension(r_)) return fail("truncated msgpack extension");
      return Value::Unknown(type);
    }
    // Comes before the nil check because decodeDynamic treats nil itself.
    if (type.kind() == Kind::kDynamic) return decodeDynamic(depth);
    if (c == 0xc0) {
      r_.Skip(1);
      return Value::Null(type);
    }
    switch (type.kind()) {
      case Kind::kString: {
        std::string_view s;
        if (!readString(r_, s)) return fail("string is required");
        return Value::String(std::string(s));
      }
      case Kind::kNumber: {
        // Numbers that are neither exact integers nor exact doubles come as
        // decimal text.
        if ((c >= 0xa0 && c <= 0xbf) || c == 0xd9 || c == 0xda || c == 0xdb || c == 0xc4 || c == 0xc5 ||
            c == 0xc6) {
          std::string_view s;
          if (!readString(r_, s)) return fail("number is required");
          auto n = Number::Parse(s);
          if (!n) return fail("number is required");
          return Value::Num(std::move(*n));
        }
        auto n = readNumber(r_);
        // readNumber knows nothing of the path, so its message is wrapped again to say where the
        // number was.
        if (!n) return fail(n.error().message());
        return Value::Num(std::move(*n));
      }
      case Kind::kBool: {
        uint8_t b = 0;
        if (!r_.Byte(b) || (b != 0xc2 && b != 0xc3)) return fail("bool is required");
        return Value::Bool(b == 0xc3);
      }
      case Kind::kList:
      case Kind::kSet: return decodeElements(type, depth);
      case Kind::kMap: return decodeMap(type, depth);
      case Kind::kObject: return decodeObject(type, depth);
      case Kind::kDynamic: break;
    }
    return fail("unsupported type");
  }

 private:
  Error fail(std::string_view message) const {
    return Error(internal::AtPath(path_, message), ErrorKind::kDecode);
  }

  Result<Value> decodeElements(Type const& type, int depth) {
    bool isList = type.kind() == Kind::kList;
    uint64_t len = 0;
    if (!readArrayLen(r_, len)) return fail(isList ? "a list is required" : "a set is required");
    std::vector<Value> elements;
    elements.reserve(static_cast<size_t>(len));
    for (uint64_t i = 0; i < len; ++i) {
      // As in the JSON decoder, the saved length removes this element's step once it has decoded.
      // On an error the step stays, the message having been built already.
      auto mark = path_.size();
      internal::AppendIndexStep(path_, static_cast<size_t>(i));
      auto e = Decode(type.Element(), depth + 1);
      if (!e) return e.error();
      path_.resize(mark);
      elements.push_back(std::move(*e));
    }
    return internal::MakeCollection(type, std::move(elements));
  }

  Result<Value> decodeMap(Type const& type, int depth) {
    uint64_t len = 0;
    if (!readMapLen(r_, len)) return fail("a map is required");
    std::map<std::string, Value> elements;
    for (uint64_t i = 0; i < len; ++i) {
      std::string_view key;
      if (!readString(r_, key)) return fail("non-string key in map");
      auto mark = path_.size();
      internal::AppendKeyStep(path_, key);
      auto e = Decode(type.Element(), depth + 1);
      if (!e) return e.error();
      path_.resize(mark);
      // A repeated key overwrites the earlier entry, whereas decodeObject rejects repeats.
      elements.insert_or_assign(std::string(key), std::move(*e));
    }
    return internal::MakeMap(type, std::move(elements));
  }

  Result<Value> decodeObject(Type const& type, int depth) {
    auto const& types = type.Attributes();
    uint64_t len = 0;
    if (!readMapLen(r_, len)) return fail("an object is required");
    // The exact count, together with the refusal of unknown and repeated names below, guarantees
    // that each attribute of the type is present exactly once.
    if (len != types.size())
      return fail(fmt::format("an object with {} attributes is required ({} given)", types.size(), len));
    std::map<std::string, Value> attributes;
    for (uint64_t i = 0; i < len; ++i) {
      std::string_view key;
      if (!readString(r_, key)) return fail("all keys must be strings");
      auto mark = path_.size();
      // Added before the name is checked, so that both errors below point at the offending
      // attribute.
      internal::AppendAttrStep(path_, key);
      auto at = types.find(std::string(key));
      if (at == types.end()) return fail("unsupported attribute");
      if (attributes.count(at->first)) return fail("duplicate attribute");
      auto a = Decode(at->second, depth + 1);
      if (!a) return a.error();
      path_.resize(mark);
      attributes.emplace(at->first, std::move(*a));
    }
    return internal::MakeObject(type, std::move(attributes));
  }

  // Reads what encode writes for a dynamic slot: nil, or an array of the type's JSON and the
  // value. The type comes first, so one forward pass is enough.
  Result<Value> decodeDynamic(int depth) {
    if (r_.Peek() == 0xc0) {
      r_.Skip(1);
      return Value();
    }
    uint64_t len = 0;
    if (!readArrayLen(r_, len) || len != 2) return fail("dynamic value array must have exactly two elements");
    std::string_view typeJSON;
    if (!readString(r_, typeJSON)) return fail("dynamic value type must be bytes");
    auto type = Type::FromJSON(typeJSON);
    if (!type) return fail(type.error().message());
    // Counts a level, because a type read from the data can be dynamic again and nest further
    // pairs.
    return Decode(*type, depth + 1);
  }

  Reader r_;
  std::string path_;
};

}  // namespace

Result<Value> DecodeMsgpack(std::string_view bytes, Type const& type) {
  Decoder d(bytes);
  return d.Decode(type, 0);
}

// Has no way to fail: a value that cannot be converted to type is written in its own type.
std::string EncodeMsgpack(Value const& v, Type const& type, NumberForm numbers) {
  Writer w;
  encode(v, type, numbers, w);
  return w.Take();
}

}  // namespace tarvenix::pluginsdk::value
