/*
 * Reads a Lottie property's expression text into a structured link to an effect's Point or Angle,
 * and finds the layers whose transform expressions carry such links. Tokens splits the text into
 * names, numbers, quoted strings and ten punctuation marks. Reader then walks those tokens as a
 * run of assignments, folding each right-hand side into a Number, a LayerReference or an
 * ExpressionLink, and takes whatever $bm_rt last held as the result. Any form Reader does not
 * follow throws Refused, which ReadExpression turns into a refusal text. LinkedTo matches a link
 * against one effect instance, and FindFollowers applies both to each layer's Position, split
 * Position and Rotation, throwing LottieError when an expression mentions the effect but cannot be
 * followed.
 */
#include "lottie_links.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>

#include "lottie_compositions.h"
#include "lottie_node.h"
#include "plugin/lifecycle/effect_identity.h"
#include "plugin/params/param_index.h"

namespace refhost::lottie {

namespace {

// ---- Tokens ----

struct Token {
  // END also marks the token appended after the last real one, so Peek never reads past the
  // vector.
  enum class Kind { NAME, NUMBER, STRING, PUNCT, END };
  Kind kind = Kind::END;
  std::string text;  // a name, a string's contents, a punctuation mark
  double number = 0;
};

// The expression's tokens, or none when it holds what no followed form has
// (comments, template strings, regular expressions, an unterminated string).
std::optional<std::vector<Token>> Tokens(const std::string& text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    // The cast to unsigned char keeps the <cctype> calls defined for bytes above 127.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (std::isalpha(c) || c == '_' || c == '$') {
      std::size_t j = i;
      while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) ||
                                 text[j] == '_' || text[j] == '$'))
        ++j;
      tokens.push_back({Token::Kind::NAME, text.substr(i, j - i), 0});
      i = j;
    } else if (std::isdigit(c) || (c == '.' && i + 1 < text.size() &&
                                   std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      char* end = nullptr;
      const double value = std::strtod(text.c_str() + i, &end);
      // j is the index just past what strtod consumed: for "90;" starting at the '9', j lands on
      // the ';'.
      const auto j = static_cast<std::size_t>(end - text.c_str());
      tokens.push_back({Token::Kind::NUMBER, text.substr(i, j - i), value});
      i = j;
    } else if (c == '\'' || c == '"') {
      std::string contents;
      std::size_t j = i + 1;
      // The string ends at the next quote of the same kind. A backslash makes the following
      // character literal, so \" does not close the string, but escapes are not translated: a
      // written \n is kept as the letter n.
      for (; j < text.size() && text[j] != static_cast<char>(c); ++j) {
        if (text[j] == '\\' && j + 1 < text.size()) ++j;
        // A raw newline inside quotes refuses the whole text.
        if (text[j] == '\n') return std::nullopt;
        contents += text[j];
      }
      // Reaching the end without the closing quote means the string is unterminated.
      if (j >= text.size()) return std::nullopt;
      tokens.push_back({Token::Kind::STRING, contents, 0});
      i = j + 1;
    } else if (std::string_view(".()[],;=+-").find(static_cast<char>(c)) != std::string_view::npos) {
      tokens.push_back({Token::Kind::PUNCT, std::string(1, static_cast<char>(c)), 0});
      ++i;
    } else {
      return std::nullopt;
    }
  }
  tokens.push_back({});
  return tokens;
}

// ---- Values the followed forms compute ----

struct Number {
  double value = 0;
};
using Value = std::variant<Number, LayerReference, ExpressionLink>;

struct Refused {
  std::string why;
};

// Recursive-descent reader over the tokens. at_ is the index of the next token, and variables_
// keeps each assigned name's value so later statements can use it. Every failure throws Refused
// instead of returning.
class Reader {
 public:
  explicit Reader(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  // Each statement is an optional `var`, a name, and then either nothing or `= expression`. A
  // later assignment to the same name replaces the earlier value.
  ExpressionLink Program() {
    while (Peek().kind != Token::Kind::END) {
      if (Accept(";")) continue;
      const bool declared = AcceptName("var");
      const std::string name = Name();
      // A bare `var x;` forgets any earlier value of x, so `var $bm_rt;` leaves the result unset
      // until it is assigned.
      if (declared && !Is("=")) {
        variables_.erase(name);
      } else {
        Expect("=");
        variables_.insert_or_assign(name, Expression());
      }
      // Two statements with no ';' between them are refused; only the last statement may omit it.
      if (!Accept(";") && Peek().kind != Token::Kind::END) Fail("more than one statement a line");
    }
    // A result that is a plain number or a bare layer is refused, as is a text that never assigns
    // $bm_rt.
    const auto result = variables_.find("$bm_rt");
    if (result == variables_.end() || !std::holds_alternative<ExpressionLink>(result->second))
      Fail("its value is not the effect's Point or Angle");
    return std::get<ExpressionLink>(result->second);
  }

 private:
  // Being [[noreturn]], Fail lets callers such as Combine and Flag end without a return statement.
  [[noreturn]] static void Fail(const std::string& why) { throw Refused{why}; }

  const Token& Peek() const { return tokens_[at_]; }
  bool Is(const char* punct) const {
    return Peek().kind == Token::Kind::PUNCT && Peek().text == punct;
  }
  bool Accept(const char* punct) {
    if (!Is(punct)) return false;
    ++at_;
    return true;
  }
  bool AcceptName(const char* name) {
    if (Peek().kind != Token::Kind::NAME || Peek().text != name) return false;
    ++at_;
    return true;
  }
  void Expect(const char* punct) {
    if (!Accept(punct)) Fail(std::string("\"") + punct + "\" expected");
  }
  std::string Name() {
    if (Peek().kind != Token::Kind::NAME) Fail("a name expected");
    return tokens_[at_++].text;
  }

  // A name, or a whole number, as in layer(...), effect(...) and (...).
  std::variant<std::string, int> Argument() {
    // For example layer("Dot") gives the string "Dot" and layer(3) gives 3, while layer(2.5),
    // layer(0) and layer(x) are refused.
    Expect("(");
    std::variant<std::string, int> out;
    const Token& t = Peek();
    if (t.kind == Token::Kind::STRING) {
      out = t.text;
    } else if (t.kind == Token::Kind::NUMBER && t.number == static_cast<int>(t.number) &&
               t.number >= 1) {
      out = static_cast<int>(t.number);
    } else {
      Fail("a name or an index expected in ( )");
    }
    ++at_;
    Expect(")");
    return out;
  }

  // term (+|- term)*: a link plus or less constants.
  Value Expression() {
    // The terms are combined left to right, so `link - 90 + 5` leaves the link with a constant of
    // -85.
    Value value = Term();
    for (;;) {
      if (Accept("+")) {
        value = Combine(value, Term(), 1);
      } else if (Accept("-")) {
        value = Combine(value, Term(), -1);
      } else {
        return value;
      }
    }
  }

  // Two numbers are summed. A link plus or minus a number shifts the link's constant. A number
  // plus a link is swapped into link plus number, so `90 + link` gives constant 90. A number minus
  // a link, or a link combined with another link or a layer, is refused.
  static Value Combine(const Value& a, const Value& b, double sign) {
    if (std::holds_alternative<Number>(a) && std::holds_alternative<Number>(b))
      return Number{std::get<Number>(a).value + sign * std::get<Number>(b).value};
    if (std::holds_alternative<ExpressionLink>(a) && std::holds_alternative<Number>(b)) {
      ExpressionLink link = std::get<ExpressionLink>(a);
      link.constant += sign * std::get<Number>(b).value;
      return link;
    }
    if (sign > 0 && std::holds_alternative<Number>(a) && std::holds_alternative<ExpressionLink>(b))
      return Combine(b, a, 1);
    Fail("it adds more than a constant");
  }

  Value Term() {
    // t is copied because the ++at_ steps below would otherwise leave a reference to a token
    // already passed.
    const Token t = Peek();
    if (t.kind == Token::Kind::NUMBER) {
      ++at_;
      return Number{t.number};
    }
    // Unary minus applies only to numbers: `-90` is read, `-link` is refused.
    if (Accept("-")) {
      const Value v = Term();
      if (!std::holds_alternative<Number>(v)) Fail("it negates the value");
      return Number{-std::get<Number>(v).value};
    }
    // A parenthesised expression may still take [ ] or a member after it, through Postfix.
    if (Accept("(")) {
      const Value v = Expression();
      Expect(")");
      return Postfix(v);
    }
    if (t.kind != Token::Kind::NAME) Fail("\"" + t.text + "\" is not followed");
    ++at_;
    // The exporter's $bm_sum and $bm_sub calls, and add and sub, act exactly as + and - on their
    // two arguments.
    if (t.text == "$bm_sum" || t.text == "$bm_sub" || t.text == "add" || t.text == "sub") {
      Expect("(");
      const Value a = Expression();
      Expect(",");
      const Value b = Expression();
      Expect(")");
      return Postfix(Combine(a, b, t.text == "$bm_sum" || t.text == "add" ? 1 : -1));
    }
    // thisComp.layer(...) is the only direct way to name a layer; a variable can also hold one.
    if (t.text == "thisComp") {
      Expect(".");
      if (!AcceptName("layer")) Fail("it reads more of the composition than a layer");
      const std::variant<std::string, int> layer = Argument();
      return Postfix(LayerReference{layer});
    }
    // Any other name must be a variable assigned earlier, so names such as time or value are
    // refused.
    const auto variable = variables_.find(t.text);
    if (variable == variables_.end()) Fail("\"" + t.text + "\" is not followed");
    return Postfix(variable->second);
  }

  // Applies [ ] and .member repeatedly until neither follows. An index picks x or y of a link
  // once. On a layer, .effect(e)(p) builds a link and .toComp(inner) wraps a plain link in that
  // layer's space.
  Value Postfix(Value value) {
    for (;;) {
      if (Accept("[")) {
        auto* link = std::get_if<ExpressionLink>(&value);
        const Token t = Peek();
        // A second index is refused because component is already set, and so is an index on a
        // number or a layer.
        if (link == nullptr || link->component || t.kind != Token::Kind::NUMBER ||
            (t.number != 0 && t.number != 1))
          Fail("it indexes something other than the point's x or y");
        ++at_;
        Expect("]");
        link->component = static_cast<int>(t.number);
      } else if (Is(".")) {
        auto* layer = std::get_if<LayerReference>(&value);
        if (layer == nullptr) Fail("it reads a property of the effect's value");
        ++at_;
        const std::string member = Name();
        if (member == "effect") {
          ExpressionLink link;
          link.layer = *layer;
          link.effect = Argument();
          // The two calls in a row read `layer.effect("Name")("Point")`: first the effect, then
          // its parameter.
          link.param = Argument();
          value = link;
        } else if (member == "toComp") {
          Expect("(");
          Value inner = Expression();
          Expect(")");
          auto* link = std::get_if<ExpressionLink>(&inner);
          // toComp takes only a bare link: no earlier toComp, index or constant. An index may
          // still follow outside, as in toComp(...)[0].
          if (link == nullptr || link->to_comp || link->component || link->constant != 0)
            Fail("toComp( ) of something other than the effect's Point");
          link->to_comp = *layer;
          value = *link;
        } else {
          Fail("it reads the layer's " + member);
        }
      } else {
        return value;
      }
    }
  }

  std::vector<Token> tokens_;
  std::size_t at_ = 0;
  std::map<std::string, Value> variables_;
};

// ---- Matching a link to an instance ----

// The one layer of the composition a reference names, if exactly one.
std::optional<LayerInfo> Resolve(const Document& document, const std::string& composition,
                                 const LayerReference& reference) {
  // An index reference is passed to FindLayer as "#" and the number, for example 3 as "#3". Any
  // LottieError from the lookup, for no match or several, becomes nothing.
  const std::string written = std::holds_alternative<int>(reference.layer)
                                  ? "#" + std::to_string(std::get<int>(reference.layer))
                                  : std::get<std::string>(reference.layer);
  try {
    return FindLayer(document, composition, written);
  } catch (const LottieError&) {
    return std::nullopt;
  }
}

std::string Quoted(const std::string& text) {
  std::string flat;
  // Newlines become spaces so the quoted expression keeps the message on one line; quotes inside
  // the text are not escaped.
  for (char c : text) flat += c == '\n' ? ' ' : c;
  return "\"" + flat + "\"";
}

// The expression text of a property, if it has one.
std::optional<std::string> ExpressionOf(const nlohmann::ordered_json& property) {
  // The expression is the string under the property's "x" key. A non-object property, a missing
  // key or a non-string value gives nothing.
  if (!property.is_object() || !property.contains("x") || !property["x"].is_string())
    return std::nullopt;
  return property["x"].get<std::string>();
}

}  // namespace

ExpressionReading ReadExpression(const std::string& text) {
  const std::optional<std::vector<Token>> tokens = Tokens(text);
  // On success the refusal is empty; otherwise the link is empty and the refusal holds the reason.
  if (!tokens) return {std::nullopt, "it holds what no link to the effect has"};
  try {
    return {Reader(*tokens).Program(), ""};
  } catch (const Refused& refused) {
    return {std::nullopt, refused.why};
  }
}

// The reference must resolve, in the instance's own composition, to the instance's own layer. An
// index effect is compared with stack_index, and a named effect with the instance's name or
// EFFECT_MATCH_NAME. A parameter matches by index, by display name, or by a match name that
// ParamIndexOfMatchName maps to that index. Point is tried before Angle.
std::optional<LinkedParam> LinkedTo(const ExpressionLink& link, const EffectInstance& instance,
                                    const Document& document) {
  const std::optional<LayerInfo> layer =
      Resolve(document, instance.layer.composition, link.layer);
  if (!layer || layer->pointer != instance.layer.pointer) return std::nullopt;
  const bool effect =
      std::holds_alternative<int>(link.effect)
          ? std::get<int>(link.effect) == instance.stack_index
          : std::get<std::string>(link.effect) == instance.name ||
                std::get<std::string>(link.effect) == EFFECT_MATCH_NAME;
  if (!effect) return std::nullopt;
  auto is = [&](const char* name, int index) {
    if (const auto* i = std::get_if<int>(&link.param)) return *i == index;
    const std::string& text = std::get<std::string>(link.param);
    return text == name || ParamIndexOfMatchName(text) == index;
  };
  if (is("Point", PARAM_POINT)) return LinkedParam::POINT;
  if (is("Angle", PARAM_ANGLE)) return LinkedParam::ANGLE;
  return std::nullopt;
}

// Each layer's candidate properties are gathered as sites, and each site's expression is read,
// matched to the instance and checked against what the site must read. A layer joins the result
// when its position or rotation follows the instance.
std::vector<Follower> FindFollowers(const Document& document, const EffectInstance& instance) {
  const std::optional<Composition> composition =
      CompositionAt(document, instance.layer.composition);
  std::vector<Follower> followers;
  if (!composition) return followers;
  for (std::size_t l = 0; l < composition->layers->size(); ++l) {
    const nlohmann::ordered_json& layer = (*composition->layers)[l];
    // Layers without an object "ks" have no transform to link, so they are skipped.
    if (!layer.is_object() || !layer.contains("ks") || !layer["ks"].is_object()) continue;
    const nlohmann::ordered_json& ks = layer["ks"];
    // The layer's pointer is the composition's pointer with the layer's index appended.
    const std::string pointer = instance.layer.composition + "/" + std::to_string(l);
    const LayerInfo info = LayerAt(document, pointer);

    // The properties a link may be on, and what each must read.
    struct Site {
      const char* what;
      const nlohmann::ordered_json* property;
      LinkedParam param;
      std::optional<int> component;
    };
    std::vector<Site> sites;
    if (ks.contains("p") && ks["p"].is_object()) {
      const nlohmann::ordered_json& p = ks["p"];
      // With a split position ("s" true or nonzero), X and Y are separate properties that must
      // read the point's [0] and [1]. Otherwise the whole position must read the point with no
      // index.
      if (p.contains("s") && p["s"] != false && p["s"] != 0) {
        if (p.contains("x")) sites.push_back({"position X", &p["x"], LinkedParam::POINT, 0});
        if (p.contains("y")) sites.push_back({"position Y", &p["y"], LinkedParam::POINT, 1});
      } else {
        sites.push_back({"position", &p, LinkedParam::POINT, std::nullopt});
      }
    }
    if (ks.contains("r")) sites.push_back({"rotation", &ks["r"], LinkedParam::ANGLE, std::nullopt});

    Follower follower{info, false, false, false, 0};
    // This stays unset until the first position part is read; it then records whether that part
    // went through toComp, so the other part must match.
    std::optional<bool> to_comp;
    int position_parts = 0;
    for (const Site& site : sites) {
      const std::optional<std::string> text = ExpressionOf(*site.property);
      if (!text) continue;
      auto refuse = [&](const std::string& why) {
        throw LottieError(document.File() + ": the layer \"" + info.name + "\" (" + pointer +
                          ")'s " + site.what + " expression " + Quoted(*text) + " reads " +
                          instance.Describe() + ", but " + why +
                          ": the command follows a plain link to Point or Angle (maybe through "
                          "toComp, a rotation plus or less a constant); name the layer with "
                          "--follower and give --path, or simplify the expression");
      };
      const ExpressionReading reading = ReadExpression(*text);
      if (!reading.link) {
        // Only an expression that seems to read this instance concerns it.
        const bool mentions =
            text->find("effect(") != std::string::npos &&
            (text->find(instance.name) != std::string::npos ||
             text->find(EFFECT_MATCH_NAME) != std::string::npos ||
             (!instance.layer.name.empty() && text->find(instance.layer.name) != std::string::npos));
        if (mentions) refuse(reading.refusal);
        continue;
      }
      const ExpressionLink& link = *reading.link;
      const std::optional<LinkedParam> param = LinkedTo(link, instance, document);
      // A link to another layer, effect or parameter is not this instance's concern.
      if (!param) continue;
      if (*param != site.param) {
        refuse(site.param == LinkedParam::POINT ? "it gives the position the Angle"
                                                : "it gives the rotation the Point");
      }
      if (site.param == LinkedParam::POINT) {
        // A constant is refused on position but kept on rotation, where it becomes the turn.
        if (link.constant != 0) refuse("it moves the point by a constant");
        // The component must equal the site's: a whole position has no index, split X needs [0]
        // and split Y needs [1].
        if (link.component != site.component)
          refuse(site.component ? "it gives the split position the wrong coordinate"
                                : "it gives the position one coordinate of the point");
        if (link.to_comp) {
          const std::optional<LayerInfo> through =
              Resolve(document, instance.layer.composition, *link.to_comp);
          // toComp must be the effect's own layer's; an unresolvable reference is refused the same
          // way.
          if (!through || through->pointer != instance.layer.pointer)
            refuse("its toComp is another layer's than the effect's");
        }
        if (to_comp && *to_comp != link.to_comp.has_value())
          refuse("its X and Y are in different spaces");
        to_comp = link.to_comp.has_value();
        ++position_parts;
      } else {
        if (link.to_comp || link.component) refuse("it reads the Angle through a point's forms");
        follower.rotation = true;
        // For example, `Angle - 90` gives a turn of -90.
        follower.turn = link.constant;
      }
    }
    if (position_parts > 0) {
      // The position is split when its first site carries a component; then X and Y must both be
      // linked.
      const bool split = sites.size() > 1 && sites[0].component.has_value();
      if (split && position_parts != 2) {
        throw LottieError(document.File() + ": the layer \"" + info.name + "\" (" + pointer +
                          ") links only one of its position's X and Y to " + instance.Describe() +
                          ": link both, or name the layer with --follower and give --path");
      }
      follower.position = true;
      // to_comp is always set here, because each counted position part assigns it.
      follower.to_comp = *to_comp;
    }
    if (follower.position || follower.rotation) followers.push_back(std::move(follower));
  }
  return followers;
}

}  // namespace refhost::lottie
