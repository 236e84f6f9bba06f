/*
 * Turns JSON text into a value shaped by a schema block and gathers the mistakes found on the way.
 * DecodeConfig parses the text into a tree, and a Decoder then walks schema and tree together:
 * attributes go through convertLiteral, nested blocks through Nested, which calls DecodeBlock
 * again for their bodies. A faulty attribute is recorded in the decoder's diagnostics and becomes
 * null, so one run can report several errors. CoerceConfig is the strict form, which gives either
 * a value free of such errors or one joined message.
 */
#include "tests/testing/host_core/config.h"

#include <optional>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "pluginsdk/value/json_tree.h"
#include "tests/testing/host_core/gostring.h"

namespace tarvenix::testing::host_core {
namespace {

using tfprotov5::Diagnostic;
using tfprotov5::Severity;
using value::Kind;
using value::Type;
using value::Value;

// Configuration is read into a tree that keeps every number's text, so that
// decimals of any precision reach the value as written.
using Node = value::JSONNode;

// Nesting deeper than this is refused as invalid configuration.
constexpr size_t kMaxConfigDepth = 256;

// {"$unknown": true} stands for a value not known until apply.
bool isUnknownMarker(Node const& n) {
  // The match is exact: an object with a second member, or with false as the value, is treated as
  // ordinary data.
  return n.kind == Node::Kind::kObject && n.members.size() == 1 && n.members[0].first == kUnknownKey &&
         n.members[0].second.kind == Node::Kind::kBool && n.members[0].second.b;
}

Diagnostic errorDiag(std::string summary, std::string detail) {
  return Diagnostic{.severity = Severity::kError, .summary = std::move(summary), .detail = std::move(detail)};
}

// ---- literal values, converted as the host converts them ----------------------

// What go-cty says when a value of one kind cannot become another.
std::string required(Type const& want) { return want.FriendlyName() + " required"; }

// Converts by the wanted type and calls itself for elements and attributes. On failure it returns
// nullopt with the reason in err, and each enclosing level puts its position in front: an array
// under key "k" of a string map gives "element "k": string required".
std::optional<Value> convertLiteral(Node const& n, Type const& want, std::string& err) {
  // The marker and null are handled before the type is looked at, so both are accepted for every
  // wanted type and at every depth, for instance as one element of a list.
  if (isUnknownMarker(n)) return Value::Unknown(want);
  if (n.kind == Node::Kind::kNull) return Value::Null(want);
  switch (want.kind()) {
    case Kind::kString:
      switch (n.kind) {
        case Node::Kind::kString: return Value::String(n.text);
        case Node::Kind::kBool: return Value::String(n.b ? "true" : "false");
        case Node::Kind::kNumber: {
          // The result is Number's own rendering, not necessarily the spelling in the JSON. Text
          // that does not parse falls through to the "required" error below.
          auto num = value::Number::Parse(n.text);
          if (!num) break;
          return Value::String(num->ToString());
        }
        default: break;
      }
      err = required(want);
      return std::nullopt;
    case Kind::kNumber: {
      if (n.kind != Node::Kind::kNumber && n.kind != Node::Kind::kString) {
        err = required(want);
        return std::nullopt;
      }
      // For a JSON number text holds its digits and for a string its contents, so 8080 and "8080"
      // take the same path.
      auto num = value::Number::Parse(n.text);
      if (!num) {
        err = "a number is required";
        return std::nullopt;
      }
      return Value::Num(std::move(*num));
    }
    case Kind::kBool:
      if (n.kind == Node::Kind::kBool) return Value::Bool(n.b);
      if (n.kind == Node::Kind::kString) {
        // Only these four spellings convert; "TRUE" or "yes" is an error. A JSON number 1 is
        // refused too, with the other message below, since only strings get this far.
        if (n.text == "true" || n.text == "1") return Value::Bool(true);
        if (n.text == "false" || n.text == "0") return Value::Bool(false);
        err = "a bool is required";
        return std::nullopt;
      }
      err = required(want);
      return std::nullopt;
    case Kind::kList:
    case Kind::kSet: {
      if (n.kind != Node::Kind::kArray) {
        err = required(want);
        return std::nullopt;
      }
      std::vector<Value> elements;
      for (size_t i = 0; i < n.items.size(); ++i) {
        auto e = convertLiteral(n.items[i], want.Element(), err);
        if (!e) {
          err = fmt::format("element {}: {}", i, err);
          return std::nullopt;
        }
        elements.push_back(std::move(*e));
      }
      // Duplicates are passed on as they are; Value::Set drops them, so [80,443,80] ends as a set
      // of two.
      return want.kind() == Kind::kList ? Value::List(want.Element(), std::move(elements))
                                        : Value::Set(want.Element(), std::move(elements));
    }
    case Kind::kMap: {
      if (n.kind != Node::Kind::kObject) {
        err = required(want);
        return std::nullopt;
      }
      std::map<std::string, Value> elements;
      for (auto const& [k, e] : n.members) {
        auto v = convertLiteral(e, want.Element(), err);
        if (!v) {
          err = fmt::format("element {}: {}", GoQuote(k), err);
          return std::nullopt;
        }
        // If the tree holds a key twice, the later value wins without an error, whereas
        // DecodeBlock reports a repeated argument.
        elements[k] = std::move(*v);
      }
      return Value::Map(want.Element(), std::move(elements));
    }
    case Kind::kObject: {
      if (n.kind != Node::Kind::kObject) {
        err = "object required";
        return std::nullopt;
      }
      std::map<std::string, Value> attrs;
      for (auto const& [k, e] : n.members) {
        // An unknown name fails the whole attribute here, while DecodeBlock records an unknown
        // argument and carries on with the others.
        auto t = want.Attributes().find(k);
        if (t == want.Attributes().end()) {
          err = fmt::format("unsupported attribute {}", GoQuote(k));
          return std::nullopt;
        }
        auto v = convertLiteral(e, t->second, err);
        if (!v) {
          err = fmt::format("attribute {}: {}", GoQuote(k), err);
          return std::nullopt;
        }
        attrs[k] = std::move(*v);
      }
      return Value::Object(want.Attributes(), std::move(attrs));
    }
    // With no type wanted, the JSON kind decides: "5" stays a string and 5 becomes a number.
    // Arrays and objects are refused.
    case Kind::kDynamic:
      switch (n.kind) {
        case Node::Kind::kString: return Value::String(n.text);
        case Node::Kind::kBool: return Value::Bool(n.b);
        case Node::Kind::kNumber: {
          auto num = value::Number::Parse(n.text);
          if (num) return Value::Num(std::move(*num));
          break;
        }
        default: break;
      }
      err = "only primitive values are supported for dynamic attributes here";
      return std::nullopt;
  }
  // Each case above returns by itself, so only a kind without a case gets here.
  err = required(want);
  return std::nullopt;
}

// ---- blocks ------------------------------------------------------------------

class Decoder {
 public:
  // Shared by all levels of the recursion. For each block the entries come in a fixed order:
  // argument names, then attributes, then nested blocks.
  tfprotov5::Diagnostics diagnostics;

  // Gives a value of the block's implied type even after errors, so callers must look at
  // diagnostics to know whether it can be relied on.
  Value DecodeBlock(Block const& block, Node const& body) {
    Type implied = block.ImpliedType();
    if (body.kind != Node::Kind::kObject || isUnknownMarker(body)) {
      diagnostics.push_back(errorDiag("Invalid block", "A block must be written as a JSON object of its arguments."));
      return Value::Null(implied);
    }
    std::map<std::string, Node const*> given;
    for (auto const& [name, n] : body.members) {
      // The first occurrence is kept and later ones are only reported, so the loops below see one
      // node for each name.
      if (given.count(name)) {
        diagnostics.push_back(errorDiag(
            "Attribute redefined", fmt::format("The argument {} was already set. Each argument may be set only once.",
                                               GoQuote(name))));
        continue;
      }
      // The map points into body, so the tree must outlive this call. Unsupported names are stored
      // as well, but the loops below look up schema names only and never read them.
      given[name] = &n;
      if (!block.attributes.count(name) && !block.blockTypes.count(name)) {
        diagnostics.push_back(
            errorDiag("Unsupported argument", fmt::format("An argument named {} is not expected here.", GoQuote(name))));
      }
    }

    std::map<std::string, Value> attrs;
    for (auto const& [name, attr] : block.attributes) {
      auto it = given.find(name);
      if (it == given.end()) {
        if (attr.required)
          diagnostics.push_back(errorDiag(
              "Missing required argument",
              fmt::format("The argument {} is required, but no definition was found.", GoQuote(name))));
        // An absent attribute is stored as an explicit null, so attrs gets an entry for each
        // attribute of the schema.
        attrs[name] = Value::Null(attr.type);
        continue;
      }
      // This concerns attributes that are computed and nothing else; one that is also optional may
      // be set. An explicit null passes as if it were left out, but the unknown marker counts as a
      // value and is refused.
      if (attr.computed && !attr.optional && !attr.required && it->second->kind != Node::Kind::kNull) {
        diagnostics.push_back(errorDiag(
            "Value for unconfigurable attribute",
            fmt::format("Can't configure a value for {}: its value will be decided automatically based on the result "
                        "of applying this configuration.",
                        GoQuote(name))));
        attrs[name] = Value::Null(attr.type);
        continue;
      }
      std::string err;
      auto v = convertLiteral(*it->second, attr.type, err);
      if (!v) {
        diagnostics.push_back(errorDiag("Incorrect attribute value type",
                                        fmt::format("Inappropriate value for attribute {}: {}.", GoQuote(name), err)));
        attrs[name] = Value::Null(attr.type);
        continue;
      }
      attrs[name] = std::move(*v);
    }
    for (auto const& [name, nb] : block.blockTypes) {
      auto it = given.find(name);
      // Nested is called for absent blocks too, since they still need an empty value and the check
      // for a required block.
      attrs[name] = Nested(name, nb, it == given.end() ? nullptr : it->second);
    }
    return Value::Object(implied.Attributes(), std::move(attrs));
  }

 private:
  // The blocks given for one block type: an array of objects, or one object.
  std::vector<Node const*> items(Node const* n) {
    // Absent, null and [] all give no blocks. A node of a wrong kind, such as a string, is passed
    // on as one item, and DecodeBlock reports it.
    std::vector<Node const*> out;
    if (n == nullptr || n->kind == Node::Kind::kNull) return out;
    if (n->kind == Node::Kind::kArray) {
      for (auto const& i : n->items) out.push_back(&i);
    } else {
      out.push_back(n);
    }
    return out;
  }

  Value Nested(std::string const& name, NestedBlock const& nb, Node const* n) {
    Type element = nb.ImpliedType();
    // Only list, set and map blocks may be unknown as a whole. For a single or group block the
    // marker goes on to DecodeBlock, which rejects it as an invalid block.
    bool unknown = n != nullptr && isUnknownMarker(*n);
    switch (nb.nesting) {
      case Nesting::kSingle:
      case Nesting::kGroup: {
        auto given = items(n);
        // The extra blocks are reported but not decoded; the first still is, so its own errors
        // show up in the same run.
        if (given.size() > 1)
          diagnostics.push_back(errorDiag(fmt::format("Duplicate {} block", name),
                                          fmt::format("Only one {} block is allowed.", GoQuote(name))));
        if (given.empty()) {
          // A missing group is never an error, whatever its minItems; it just takes the empty
          // value.
          if (nb.nesting == Nesting::kSingle && nb.minItems >= 1)
            diagnostics.push_back(errorDiag(fmt::format("Missing {} block", name),
                                            fmt::format("A block of type {} is required here.", GoQuote(name))));
          return nb.EmptyValue();
        }
        return DecodeBlock(nb.block, *given.front());
      }
      case Nesting::kList:
      case Nesting::kSet: {
        Type collection = nb.nesting == Nesting::kList ? Type::List(element) : Type::Set(element);
        // A dynamic block over a collection not known yet.
        if (unknown) return Value::Unknown(collection);
        std::vector<Value> elements;
        for (auto const* i : items(n)) elements.push_back(DecodeBlock(nb.block, *i));
        // Only "at least one" is checked here: dynamic blocks may stand for
        // any number of blocks, so the provider checks the exact bounds.
        if (nb.minItems >= 1 && elements.empty())
          diagnostics.push_back(errorDiag(fmt::format("Insufficient {} blocks", name),
                                          fmt::format("At least 1 {} blocks are required.", GoQuote(name))));
        return nb.nesting == Nesting::kList ? Value::List(element, std::move(elements))
                                            : Value::Set(element, std::move(elements));
      }
      case Nesting::kMap: {
        if (unknown) return Value::Unknown(Type::Map(element));
        std::map<std::string, Value> elements;
        if (n != nullptr && n->kind == Node::Kind::kObject) {
          // Each label's body is decoded in turn. If a label occurs twice the later block replaces
          // the earlier one, but the diagnostics of both remain.
          for (auto const& [label, body] : n->members) elements[label] = DecodeBlock(nb.block, body);
        } else if (n != nullptr && n->kind != Node::Kind::kNull) {
          diagnostics.push_back(errorDiag("Invalid block",
                                          fmt::format("Blocks of type {} are written as an object of labelled blocks.",
                                                      GoQuote(name))));
        }
        return Value::Map(element, std::move(elements));
      }
    }
    return nb.EmptyValue();
  }
};

}  // namespace

bool DecodedConfig::HasErrors() const {
  for (auto const& d : diagnostics)
    if (d.severity == Severity::kError) return true;
  return false;
}

DecodedConfig DecodeConfig(Block const& block, std::string_view json) {
  auto root = value::ParseJSONTree(json, kMaxConfigDepth);
  if (!root) {
    // A parse failure is handed over as a diagnostic with a typed null, so callers have a single
    // way to find errors.
    return DecodedConfig{.value = Value::Null(block.ImpliedType()),
                         .diagnostics = {errorDiag("Invalid configuration", root.error().message())}};
  }
  Decoder d;
  Value v = d.DecodeBlock(block, *root);
  return DecodedConfig{.value = std::move(v), .diagnostics = std::move(d.diagnostics)};
}

Result<Value> CoerceConfig(Block const& block, std::string_view json) {
  DecodedConfig decoded = DecodeConfig(block, json);
  // Any error discards the whole value. Use DecodeConfig to see the partly decoded value beside
  // its diagnostics.
  if (!decoded.HasErrors()) return std::move(decoded.value);
  std::string message;
  for (auto const& d : decoded.diagnostics) {
    // The line break goes in front of each entry but the first, so the message does not end with
    // one.
    if (!message.empty()) message += "\n";
    message += d.summary + ": " + d.detail;
  }
  return Error(std::move(message), ErrorKind::kValidation);
}

}  // namespace tarvenix::testing::host_core
