// The JSON form of values (DynamicValue json and the raw state), driven by the type.
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "pluginsdk/value/internal.h"
#include "pluginsdk/value/json_tree.h"
#include "pluginsdk/value/value.h"

namespace tarvenix::pluginsdk::value {

namespace {

// ---------------------------------------------------------------- parsing

using Node = JSONNode;

// Receives parser events and builds the tree in place. A scalar goes through add(), a container
// through open() and close(), and slot() decides where either lands. Returning false from a
// handler stops the parse, and ParseJSONTree then reads error().
class TreeBuilder {
 public:
  using json = nlohmann::json;

  TreeBuilder(Node& root, size_t maxDepth) : root_(root), maxDepth_(maxDepth) {}

  bool null() { return add(Node{}); }
  bool boolean(bool v) { return add(Node{.kind = Node::Kind::kBool, .b = v}); }
  // Integers arrive already converted, so their text is rebuilt. One too large for 64 bits is
  // reported through number_float instead, whose second argument is the source text.
  bool number_integer(json::number_integer_t v) {
    return add(Node{.kind = Node::Kind::kNumber, .text = std::to_string(v)});
  }
  bool number_unsigned(json::number_unsigned_t v) {
    return add(Node{.kind = Node::Kind::kNumber, .text = std::to_string(v)});
  }
  // The converted double is ignored and the literal text kept, so 0.10 stays "0.10" and loses no
  // digits to rounding.
  bool number_float(json::number_float_t, json::string_t const& s) {
    return add(Node{.kind = Node::Kind::kNumber, .text = s});
  }
  bool string(json::string_t& s) { return add(Node{.kind = Node::Kind::kString, .text = std::move(s)}); }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Node::Kind::kObject); }
  // Adds the member with a null placeholder that slot() hands out for the value that follows.
  // Repeated keys are all kept, in document order, which leaves it to the reader of the tree to
  // choose.
  bool key(json::string_t& k) {
    stack_.back()->members.emplace_back(std::move(k), Node{});
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Node::Kind::kArray); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t position, std::string const&, nlohmann::detail::exception const&) {
    // The first message is kept, and the parser's own text is reduced to the byte position.
    if (error_.empty()) error_ = fmt::format("invalid JSON at byte {}", position);
    return false;
  }

  std::string const& error() const { return error_; }

 private:
  // The slot the next value goes into.
  Node* slot() {
    if (stack_.empty()) return &root_;
    Node* top = stack_.back();
    // In an array each value needs a fresh element. In an object the element already exists,
    // because key() has just appended it.
    if (top->kind == Node::Kind::kArray) {
      top->items.emplace_back();
      return &top->items.back();
    }
    return &top->members.back().second;
  }

  bool add(Node n) {
    *slot() = std::move(n);
    return true;
  }

  bool open(Node::Kind kind) {
    // Checked before slot() so that a refused container adds nothing. With maxDepth 2, "[[" is
    // accepted and a third "[" fails, as two containers are then open.
    if (stack_.size() >= maxDepth_) {
      error_ = "JSON nested too deeply";
      return false;
    }
    Node* n = slot();
    n->kind = kind;
    stack_.push_back(n);
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  Node& root_;
  size_t maxDepth_;
  // The containers still open, outermost first, as pointers into the tree. They stay valid because
  // only the top container grows, and a child's pointer is popped before its parent can add
  // another element and reallocate.
  std::vector<Node*> stack_;
  std::string error_;
};

Result<Node> parse(std::string_view text) { return ParseJSONTree(text); }

// Returns the string with its JSON quotes and escapes. Invalid UTF-8 is replaced rather than
// making dump() throw, and other non-ASCII text is written as it is.
std::string quote(std::string_view s) {
  return nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A node written back as JSON text (for the type of a dynamic value).
void writeNode(Node const& n, std::string& out) {
  switch (n.kind) {
    case Node::Kind::kNull: out += "null"; return;
    case Node::Kind::kBool: out += n.b ? "true" : "false"; return;
    // The number's text is copied unconverted, so writing a node back cannot change its digits.
    case Node::Kind::kNumber: out += n.text; return;
    case Node::Kind::kString: out += quote(n.text); return;
    case Node::Kind::kArray: {
      out += '[';
      for (size_t i = 0; i < n.items.size(); ++i) {
        if (i) out += ',';
        writeNode(n.items[i], out);
      }
      out += ']';
      return;
    }
    case Node::Kind::kObject: {
      out += '{';
      for (size_t i = 0; i < n.members.size(); ++i) {
        if (i) out += ',';
        out += quote(n.members[i].first);
        out += ':';
        writeNode(n.members[i].second, out);
      }
      out += '}';
      return;
    }
  }
}

// ---------------------------------------------------------------- decoding

class Decoder {
 public:
  // The flag holds for the whole decode, including objects inside collections and dynamic values.
  explicit Decoder(bool dropUnknownAttributes) : dropUnknownAttributes_(dropUnknownAttributes) {}

  // Walks node and type together, the type choosing which node kinds are accepted. On failure
  // path_ keeps the steps down to the bad element, so a Decoder serves one document and is dropped
  // after an error.
  Result<Value> Decode(Node const& n, Type const& type, int depth) {
    if (depth > internal::kMaxValueDepth) return fail("value nested too deeply");
    // Comes before the switch so that null fits every type, a dynamic slot included, and keeps the
    // type asked for.
    if (n.kind == Node::Kind::kNull) return Value::Null(type);
    switch (type.kind()) {
      case Kind::kDynamic: return decodeDynamic(n, depth);
      case Kind::kString:
        // Scalars convert leniently: the number 1.50 becomes the string "1.50", its text
        // unchanged, and true becomes "true".
        if (n.kind == Node::Kind::kString || n.kind == Node::Kind::kNumber) return Value::String(n.text);
        if (n.kind == Node::Kind::kBool) return Value::String(n.b ? "true" : "false");
        return fail("string is required");
      case Kind::kNumber: {
        // A quoted number such as "12" is accepted too, since both node kinds keep their
        // characters in text.
        if (n.kind != Node::Kind::kNumber && n.kind != Node::Kind::kString) return fail("number is required");
        auto num = Number::Parse(n.text);
        if (!num) return fail("a number is required");
        return Value::Num(std::move(*num));
      }
      case Kind::kBool:
        if (n.kind == Node::Kind::kBool) return Value::Bool(n.b);
        if (n.kind == Node::Kind::kString) {
          if (n.text == "true" || n.text == "1") return Value::Bool(true);
          if (n.text == "false" || n.text == "0") return Value::Bool(false);
          return fail("a bool is required");
        }
        return fail("bool is required");
      case Kind::kList:
      case Kind::kSet: {
        bool isList = type.kind() == Kind::kList;
        if (n.kind != Node::Kind::kArray) return fail(isList ? "need JSON array for list" : "need JSON array for set");
        std::vector<Value> elements;
        elements.reserve(n.items.size());
        for (size_t i = 0; i < n.items.size(); ++i) {
          // The length before the step is the undo point. Inside .tags, element 2 is decoded under
          // .tags[2], and the resize brings the path back to .tags for the next element.
          auto mark = path_.size();
          internal::AppendIndexStep(path_, i);
          auto e = Decode(n.items[i], type.Element(), depth + 1);
          if (!e) return e.error();
          path_.resize(mark);
          elements.push_back(std::move(*e));
        }
        return internal::MakeCollection(type, std::move(elements));
      }
      case Kind::kMap: {
        if (n.kind != Node::Kind::kObject) return fail("need JSON object for map");
        std::map<std::string, Value> elements;
        for (auto const& [key, member] : n.members) {
          auto mark = path_.size();
          internal::AppendKeyStep(path_, key);
          auto e = Decode(member, type.Element(), depth + 1);
          if (!e) return e.error();
          path_.resize(mark);
          // When a key is repeated in the document, the last value wins.
          elements.insert_or_assign(key, std::move(*e));
        }
        return internal::MakeMap(type, std::move(elements));
      }
      case Kind::kObject: {
        if (n.kind != Node::Kind::kObject) return fail("need JSON object for object");
        auto const& types = type.Attributes();
        std::map<std::string, Value> attributes;
        for (auto const& [name, member] : n.members) {
          auto at = types.find(name);
          if (at == types.end()) {
            // Skipped before its value is looked at, so a dropped attribute may hold anything the
            // parser accepted. In strict mode the path names the enclosing object and the message
            // names the attribute.
            if (dropUnknownAttributes_) continue;
            return fail(fmt::format("unsupported attribute {}", quote(name)));
          }
          auto mark = path_.size();
          internal::AppendAttrStep(path_, name);
          auto a = Decode(member, at->second, depth + 1);
          if (!a) return a.error();
          path_.resize(mark);
          attributes.insert_or_assign(name, std::move(*a));
        }
        return internal::MakeObject(type, std::move(attributes));  // absent attributes are null
      }
    }
    return fail("unsupported type");
  }

 private:
  Error fail(std::string_view message) const {
    return Error(internal::AtPath(path_, message), ErrorKind::kDecode);
  }

  // Expects {"type": ..., "value": ...} with no other keys. The value can't be decoded until its
  // type is known and the keys may come in either order, so both nodes are located first.
  Result<Value> decodeDynamic(Node const& n, int depth) {
    if (n.kind != Node::Kind::kObject) return fail("need JSON object for dynamically-typed value");
    Node const* typeNode = nullptr;
    Node const* valueNode = nullptr;
    for (auto const& [key, member] : n.members) {
      if (key == "type") typeNode = &member;
      else if (key == "value") valueNode = &member;
      else return fail(fmt::format("invalid key {} in dynamically-typed value", quote(key)));
    }
    if (!typeNode) return fail("missing type in dynamically-typed value");
    if (!valueNode) return fail("missing value in dynamically-typed value");
    // Type::FromJSON takes text, so the type's subtree is written back to JSON for it.
    std::string typeJSON;
    writeNode(*typeNode, typeJSON);
    auto type = Type::FromJSON(typeJSON);
    if (!type) return fail(type.error().message());
    // The type comes from the data and may itself contain dynamic slots, so this level has to
    // count towards the depth limit.
    return Decode(*valueNode, *type, depth + 1);
  }

  bool dropUnknownAttributes_;
  std::string path_;
};

// The tree is built in full before decoding starts, so malformed text is reported ahead of any
// mismatch with the type.
Result<Value> decode(std::string_view json, Type const& type, bool dropUnknownAttributes) {
  auto root = parse(json);
  if (!root) return root.error();
  Decoder d(dropUnknownAttributes);
  return d.Decode(*root, type, 0);
}

// ---------------------------------------------------------------- encoding

class Encoder {
 public:
  // Appends the text of v, as seen through type, to out_. After a failure out_ holds a partial
  // document, which the caller must discard.
  Status Encode(Value const& v, Type const& type) {
    // Has to precede the null check: a null with a concrete type keeps that type inside the
    // wrapper instead of becoming a bare null. The inner call passes the value's own type, so it
    // does not wrap again.
    if (type.kind() == Kind::kDynamic && v.type().kind() != Kind::kDynamic) {
      out_ += "{\"value\":";
      if (auto s = Encode(v, v.type()); !s) return s;
      out_ += ",\"type\":";
      out_ += v.type().ToJSON();
      out_ += '}';
      return {};
    }
    // JSON has no form for an unknown, so one at any depth fails the whole encoding, with the path
    // saying where.
    if (v.IsUnknown()) return fail("value is not known");
    if (v.IsNull()) {
      out_ += "null";
      return {};
    }
    // A value of another type is converted first. If that fails it is written in its own type, so
    // a mismatch is not an error here.
    if (!(v.type() == type)) {
      auto converted = Convert(v, type);
      return converted ? Encode(*converted, type) : Encode(v, v.type());
    }
    switch (type.kind()) {
      case Kind::kString: out_ += quote(v.AsString()); return {};
      case Kind::kNumber: {
        auto const& n = v.AsNumber();
        // Only a number held as a double can be infinite; the integer and decimal forms skip the
        // test.
        if (!n.IsInt() && !n.IsDecimal() && std::isinf(n.AsDouble()))
          return fail("an infinite number cannot be written as JSON");
        out_ += n.ToString();
        return {};
      }
      case Kind::kBool: out_ += v.AsBool() ? "true" : "false"; return {};
      case Kind::kList:
      case Kind::kSet: {
        out_ += '[';
        auto const& elements = v.Elements();
        for (size_t i = 0; i < elements.size(); ++i) {
          if (i) out_ += ',';
          auto mark = path_.size();
          internal::AppendIndexStep(path_, i);
          if (auto s = Encode(elements[i], type.Element()); !s) return s;
          path_.resize(mark);
        }
        out_ += ']';
        return {};
      }
      case Kind::kMap:
      case Kind::kObject: {
        bool isMap = type.kind() == Kind::kMap;
        out_ += '{';
        bool first = true;
        for (auto const& [key, e] : isMap ? v.MapElements() : v.Attributes()) {
          if (!first) out_ += ',';
          first = false;
          out_ += quote(key);
          out_ += ':';
          auto mark = path_.size();
          if (isMap) internal::AppendKeyStep(path_, key);
          else internal::AppendAttrStep(path_, key);
          Type et = isMap ? type.Element() : Type();
          if (!isMap) {
            auto at = type.Attributes().find(key);
            if (at != type.Attributes().end()) et = at->second;
          }
          if (auto s = Encode(e, et); !s) return s;
          path_.resize(mark);
        }
        out_ += '}';
        return {};
      }
      // Reached only when the value's own type is dynamic as well, because concrete values were
      // wrapped above.
      case Kind::kDynamic: out_ += "null"; return {};
    }
    return {};
  }

  // Moves the text out, so call it once, after Encode has succeeded.
  std::string Take() { return std::move(out_); }

 private:
  Error fail(std::string_view message) const {
    return Error(internal::AtPath(path_, message), ErrorKind::kMarshal);
  }

  std::string out_;
  std::string path_;
};

}  // namespace

Result<Value> DecodeJSON(std::string_view json, Type const& type) { return decode(json, type, false); }

// Differs from DecodeJSON only in skipping object attributes that the type does not have; every
// other mismatch still fails.
Result<Value> DecodeJSONLenient(std::string_view json, Type const& type) { return decode(json, type, true); }

// With the value's own type as the target, no wrapper is written at the top level, only in dynamic
// slots further down.
Result<std::string> EncodeJSON(Value const& v) { return EncodeJSON(v, v.type()); }

Result<std::string> EncodeJSON(Value const& v, Type const& type) {
  Encoder e;
  if (auto s = e.Encode(v, type); !s) return s.error();
  return e.Take();
}

Result<JSONNode> ParseJSONTree(std::string_view text, size_t maxDepth) {
  JSONNode root;
  TreeBuilder builder(root, maxDepth);
  // The last argument makes the parser insist on the end of input, so "{} x" fails instead of
  // yielding the object.
  bool ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true);
  // The builder has no message when a handler stops the parse without setting one, hence the
  // generic text.
  if (!ok) return Error(builder.error().empty() ? "invalid JSON" : builder.error(), ErrorKind::kDecode);
  return root;
}

}  // namespace tarvenix::pluginsdk::value
