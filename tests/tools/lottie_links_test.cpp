// The links read back from expressions as the host's exporter writes them: the
// forms the pick whip and a small edit give are followed, anything that does
// more is refused with a reason; and the effect's instances as the exporter
// writes a third-party effect.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "lottie_fixtures.h"
#include "refhost/lottie/lottie_effects.h"
#include "refhost/lottie/lottie_links.h"

namespace {

using namespace refhost::lottie;
using json = nlohmann::ordered_json;

// This is the prefix the exporter writes before the value an expression returns. Expression()
// wraps a value into that statement and ends it with ";".
constexpr const char* HEAD = "var $bm_rt;\n$bm_rt = ";
// This is the pick whip's form for an effect on the layer "Road", before a parameter is chosen.
// The cases append the parameter call to it.
constexpr const char* ROAD = "thisComp.layer('Road').effect('Thimbleroute')";

std::string Expression(const std::string& value) { return HEAD + value + ";"; }

// Followed is one expected reading. The layer, effect and parameter may each be a name or a
// 1-based number, kept exactly as written. to_comp is set only when the link goes through a
// toComp() call. component is set only when one coordinate of a point is indexed. constant is what
// the expression adds to the parameter.
struct Followed {
  std::string text;
  std::variant<std::string, int> layer, effect, param;
  std::optional<std::variant<std::string, int>> to_comp;
  std::optional<int> component;
  double constant;
};

TEST(LottieLinks, ThePickWhipsFormsAndSmallEditsAreFollowed) {
  using V = std::variant<std::string, int>;
  const std::string road = ROAD;
  // Single and double quotes and numeric arguments are all accepted. A variable bound to a layer
  // (var road) is followed through. [1] picks component 1. The constants trace as $bm_sum(…, 90) →
  // 90, $bm_sub(…, 90) → −90, "… − 90" → −90 and "45 + … + 0.5" → 45.5.
  const Followed cases[] = {
      {Expression(road + "('Point')"), V("Road"), V("Thimbleroute"), V("Point"), {}, {}, 0},
      {Expression("thisComp.layer(\"Road\").effect(\"Route 2\")(\"Angle\")"), V("Road"),
       V("Route 2"), V("Angle"), {}, {}, 0},
      {Expression("thisComp.layer(2).effect(1)(4)"), V(2), V(1), V(4), {}, {}, 0},
      {Expression("thisComp.layer('Road').effect('Thimbleroute by Durvasket')"
                  "('Thimbleroute by Durvasket-0005')"),
       V("Road"), V("Thimbleroute by Durvasket"), V("Thimbleroute by Durvasket-0005"), {}, {}, 0},
      {Expression("thisComp.layer('Road').toComp(" + road + "('Point'))"), V("Road"),
       V("Thimbleroute"), V("Point"), V("Road"), {}, 0},
      {"var road = thisComp.layer(\"Road\");\nvar $bm_rt;\n$bm_rt = road.toComp("
       "road.effect(\"Thimbleroute\")(\"Point\"));",
       V("Road"), V("Thimbleroute"), V("Point"), V("Road"), {}, 0},
      {Expression(road + "('Point')[1]"), V("Road"), V("Thimbleroute"), V("Point"), {}, 1, 0},
      {Expression("$bm_sum(" + road + "('Angle'), 90)"), V("Road"), V("Thimbleroute"), V("Angle"),
       {}, {}, 90},
      {Expression("$bm_sub(" + road + "('Angle'), 90)"), V("Road"), V("Thimbleroute"), V("Angle"),
       {}, {}, -90},
      {Expression(road + "('Angle') - 90"), V("Road"), V("Thimbleroute"), V("Angle"), {}, {}, -90},
      {Expression("45 + " + road + "('Angle') + 0.5"), V("Road"), V("Thimbleroute"), V("Angle"), {},
       {}, 45.5},
  };
  for (const Followed& c : cases) {
    SCOPED_TRACE(c.text);
    const ExpressionReading reading = ReadExpression(c.text);
    // ASSERT rather than EXPECT, because the lines below dereference the link. On failure the
    // refusal explains why nothing was followed.
    ASSERT_TRUE(reading.link) << reading.refusal;
    EXPECT_EQ(reading.link->layer.layer, c.layer);
    EXPECT_EQ(reading.link->effect, c.effect);
    EXPECT_EQ(reading.link->param, c.param);
    // The presence of toComp is compared first, so its layer is dereferenced only when both sides
    // have one.
    EXPECT_EQ(reading.link->to_comp.has_value(), c.to_comp.has_value());
    if (c.to_comp && reading.link->to_comp) {
      EXPECT_EQ(reading.link->to_comp->layer, *c.to_comp);
    }
    EXPECT_EQ(reading.link->component, c.component);
    EXPECT_DOUBLE_EQ(reading.link->constant, c.constant);
  }
}

TEST(LottieLinks, ExpressionsThatDoMoreAreRefusedWithTheReason) {
  const std::string road = ROAD;
  // Each reason is a fragment of the refusal, matched as a substring. The cases cover: scaling,
  // which is neither followed nor linked; adding a layer's position or a second parameter; another
  // composition; toComp of a literal; a component index past y; a conditional assignment, which
  // breaks the expected "$bm_rt =" statement; other functions such as wiggle; and reading a
  // transform.
  const std::pair<std::string, const char*> cases[] = {
      {Expression("$bm_mul(" + road + "('Point'), 2)"), "\"$bm_mul\" is not followed"},
      {Expression(road + "('Angle') * 2"), "no link to the effect has"},
      {Expression("$bm_sum(" + road + "('Point'), thisComp.layer('Car').position)"),
       "it reads the layer's position"},
      {Expression("$bm_sum(" + road + "('Angle'), " + road + "('Angle'))"),
       "it adds more than a constant"},
      {Expression("comp('Other').layer('Road').effect('Thimbleroute')('Point')"),
       "\"comp\" is not followed"},
      {Expression("thisComp.layer('Road').toComp([0, 0])"), "\"[\" is not followed"},
      {Expression(road + "('Point')[2]"), "other than the point's x or y"},
      {"var $bm_rt;\nif (time) $bm_rt = " + road + "('Angle');", "\"=\" expected"},
      {Expression("wiggle(2, 5)"), "\"wiggle\" is not followed"},
      {Expression("thisComp.layer('Road').transform.position"), "it reads the layer's transform"},
  };
  for (const auto& [text, why] : cases) {
    SCOPED_TRACE(text);
    const ExpressionReading reading = ReadExpression(text);
    // A refused expression yields no link at all, never a partial one.
    EXPECT_FALSE(reading.link);
    EXPECT_NE(reading.refusal.find(why), std::string::npos) << reading.refusal;
  }
}

// The effect as the exporter writes it on a layer: its name, place in the stack,
// switch, Path (a mask's index, `ty` 10 or 11) and both Offsets with easing.
TEST(LottieEffects, InstancesAreReadAsTheExporterWritesThem) {
  // These are the "o" and "i" handles of the first Offset key: the ease out of key 0 and the ease
  // into key 1.
  const json ease_out = {{"x", {0.42}}, {"y", {0.0}}};
  const json ease_in = {{"x", {0.58}}, {"y", {1.0}}};
  // group() builds one instance of the third-party effect ("ty" 5), with "ix" as its place in the
  // stack and "en" as its switch. Its three parameters are told apart by "mn". The Path parameter
  // holds a mask index as a static "k". The first Offset has three keys, the second of them a hold
  // ("h": 1), and the second Offset is static.
  auto group = [&](const char* name, int ix, int en, int path_type, int mask) {
    return json{{"ty", 5},
                {"nm", name},
                {"np", 11},
                {"mn", "Thimbleroute by Durvasket"},
                {"ix", ix},
                {"en", en},
                {"ef",
                 {{{"ty", path_type}, {"nm", "Path"}, {"mn", "Thimbleroute by Durvasket-0001"},
                   {"ix", 1}, {"v", {{"a", 0}, {"k", mask}}}},
                  {{"ty", 0}, {"nm", "Offset"}, {"mn", "Thimbleroute by Durvasket-0002"},
                   {"ix", 2},
                   {"v", {{"a", 1},
                          {"k", {{{"t", 0}, {"s", {10}}, {"o", ease_out}, {"i", ease_in}},
                                 {{"t", 30}, {"s", {60}}, {"h", 1}},
                                 {{"t", 50}, {"s", {90}}}}}}}},
                  {{"ty", 0}, {"nm", "Offset"}, {"mn", "Thimbleroute by Durvasket-0003"},
                   {"ix", 3}, {"v", {{"a", 0}, {"k", 400}}}}}}};
  };
  // This Blur has a different "mn" and must not be reported as an instance.
  const json other = {{"ty", 5}, {"nm", "Blur"}, {"mn", "ADBE Gaussian Blur 2"}, {"ix", 1}};
  json road = json::parse(ShapeLayerJson("Road", ""));
  // The Blur comes first in the stack, so Route is ef/1 with "ix" 2. Its switch is off and its
  // Path chooses mask 1.
  road["ef"] = {other, group("Route", 2, 0, 11, 1)};
  json grass = json::parse(ShapeLayerJson("Grass", ""));
  grass["ind"] = 7;
  grass["ef"] = {group("Thimbleroute", 1, 1, 10, 0)};
  // The two layer objects are joined with a comma into one layers array. Road becomes /layers/0
  // and Grass /layers/1.
  const Document document = LottieWithLayers(road.dump() + "," + grass.dump());

  // Instances are returned in layer order, then in stack order within a layer.
  const std::vector<EffectInstance> found = FindEffectInstances(document);
  ASSERT_EQ(found.size(), 2u);
  const EffectInstance& route = found[0];
  EXPECT_EQ(route.pointer, "/layers/0/ef/1");
  EXPECT_EQ(route.name, "Route");
  EXPECT_EQ(route.stack_index, 2);
  EXPECT_FALSE(route.enabled);
  EXPECT_EQ(route.mask_index, 1);
  ASSERT_EQ(route.offset_percent.size(), 3u);
  // The eases are consistent with each key pairing its own "o" handle with the previous key's "i"
  // handle. Key 0 has (0.42, 0) and no incoming handle, which is taken as (1, 1). Key 1 has no
  // "o", so (0, 0), then key 0's "i" (0.58, 1) and its hold flag set.
  EXPECT_EQ(route.offset_percent[0].ease, (refhost::KeyEase{0.42, 0, 1, 1, false}));
  EXPECT_EQ(route.offset_percent[1].ease, (refhost::KeyEase{0, 0, 0.58, 1, true}));
  EXPECT_EQ(route.offset_percent[2].value, 90);
  // A static Offset yields one entry holding its value 400.
  ASSERT_EQ(route.offset_angle.size(), 1u);
  EXPECT_EQ(route.offset_angle[0].value, 400);
  EXPECT_EQ(found[1].layer.name, "Grass");
  EXPECT_EQ(found[1].mask_index, 0);

  // No mask chosen, or one past the layer's masks: the instance, its layer and
  // what to do are named.
  const std::string none = LottieErrorOf([&] { (void)found[1].MaskPointer(document); });
  EXPECT_NE(none.find("\"Thimbleroute\" on the layer \"Grass\""), std::string::npos) << none;
  EXPECT_NE(none.find("has no mask chosen as its Path: choose the mask"), std::string::npos);
  const std::string past = LottieErrorOf([&] { (void)route.MaskPointer(document); });
  EXPECT_NE(past.find("\"Route\" on the layer \"Road\""), std::string::npos) << past;
  EXPECT_NE(past.find("chooses mask 1 as its Path, but the layer has 0 masks"), std::string::npos);
}

}  // namespace
