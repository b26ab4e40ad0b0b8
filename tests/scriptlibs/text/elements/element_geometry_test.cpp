// Where an element lands: the element matrix and its inverse, the scale
// that fits a box, the boxes and their queries, the debug outline, regions
// under a pointer, and pages. The model is a real one whose size, page
// extents, regions and events a test sets, so each case shows its figures.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/scriptlibs/text/device_fixture.h"
#include "tests/scriptlibs/text/elements/element_fixture.h"

namespace element_geometry_test {

// Every draw_rectangle call as "x1,y1,x2,y2,outline@colour".
std::vector<std::string> g_rectangles;
// The engine's draw_get_colour, fetched by the outline test before it swaps in FakeRectangle,
// which calls it without a null check.
NativeFunction g_getColour = nullptr;

// With %g a whole number prints without a decimal point, so 400.0 becomes "400" and the expected
// calls can be written as short strings.
std::string Number(const RValue& v) {
  const double x = CValue(v).Real();
  char text[32];
  std::snprintf(text, sizeof text, "%g", x);
  return text;
}

// Takes the place of draw_rectangle and draws nothing. The colour is read at the moment of the
// call, because debug_draw_bbox puts the old one back before it returns and a later look would
// miss it.
void FakeRectangle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  std::string call;
  for (int32_t i = 0; i < argc; ++i) call += (i ? "," : "") + Number(args[i]);
  CValue colour;
  g_getColour(&colour.v, nullptr, nullptr, 0, nullptr);
  g_rectangles.push_back(call + "@" + Number(colour.v));
  RValue_InitUndefined(result);
}

namespace {

// Used where a value has passed through a rotation or a scaled matrix. Plain offsets of whole
// numbers are exact in single precision and are compared without it.
constexpr double kFloat = 1e-4;  // engine matrices are single precision

// Lets a test dictate the size of a real model. Shaped builds the element and overwrites the
// model's extents, and the tests then call the element's own matrix, box and query methods and
// compare the results with figures worked out from those extents.
class ElementGeometryTest : public ElementTest {
 protected:
  // An element whose model is built, with page 0 spanning the given box.
  CValue Shaped(const char* text, double l, double t, double r, double b) const {
    const CValue element = Keep(NewElement(text));
    // The model has to be built first, because SetExtent writes into it and into its page 0, and
    // both must exist by then.
    const CValue model = ModelOf(element);
    SetExtent(model, l, t, r, b);
    return element;
  }
  static CValue ModelOf(const CValue& element) { return Call(element, "__get_model", {CValue(true)}); }
  static CValue Page(const CValue& model, int32_t page) { return Get(model, "__pages_array")[page]; }
  static void SetExtent(const CValue& model, double l, double t, double r, double b) {
    // The model and its first page get the same box, so a query gives the same figures whichever
    // of the two it reads.
    for (const CValue& holder : {model, Page(model, 0)}) {
      Set(holder, "__min_x", l);
      Set(holder, "__min_y", t);
      Set(holder, "__max_x", r);
      Set(holder, "__max_y", b);
    }
    // Extents are inclusive, so the size is one more than the difference: 0 to 99 is 100 wide and
    // 0 to 19 is 20 high.
    Set(model, "__width", 1 + r - l);
    Set(model, "__height", 1 + b - t);
    Set(model, "__fit_scale", 1);
    // With these flags true, padding does not shift the text. The matrix test turns the left one
    // off to see the shift.
    for (const char* flag : {"__pad_bbox_l", "__pad_bbox_t", "__pad_bbox_r", "__pad_bbox_b"}) Set(model, flag, true);
  }
  // Passes the current model along with the draw position and returns the element's matrix array,
  // which may be the one kept from an earlier call.
  static CValue Matrix(const CValue& element, double x, double y) {
    return Call(element, "__update_matrix", {ModelOf(element), CValue(x), CValue(y)});
  }
  // Where the matrix puts a model point.
  static std::pair<double, double> Apply(const CValue& matrix, double x, double y) {
    const CValue v = CallBuiltin("matrix_transform_vertex", {matrix, CValue(x), CValue(y), CValue(0)});
    return {v[0].Real(), v[1].Real()};
  }
  static double Real(const CValue& record, const char* member) { return Get(record, member).Real(); }
  // Scales x and y by the factor and leaves z at 1, so the determinant is the factor squared.
  static CValue Scaled(double factor) {
    return CallBuiltin("matrix_build", {CValue(0), CValue(0), CValue(0), CValue(0), CValue(0), CValue(0),
                                        CValue(factor), CValue(factor), CValue(1)});
  }
};

// ---- the element matrix ----------------------------------------------------------------

TEST_F(ElementGeometryTest, TheElementMatrixOffsetsScalesTurnsAndPlaces) {
  const CValue element = Shaped("Hi", 0, 0, 99, 19);
  Call(element, "origin", {CValue(3), CValue(4)});
  Call(element, "z", {CValue(5)});
  // The origin is taken off the draw position: 100 - 3 = 97 and 50 - 4 = 46, while z passes
  // through as 5.
  const CValue plain = Matrix(element, 100, 50);
  EXPECT_DOUBLE_EQ(plain[12].Real(), 97);
  EXPECT_DOUBLE_EQ(plain[13].Real(), 46);
  EXPECT_DOUBLE_EQ(plain[14].Real(), 5);
  for (int32_t i : {0, 5, 10, 15}) EXPECT_DOUBLE_EQ(plain[i].Real(), 1) << "a pure translation";

  // A quarter turn: the model point (10, 0) goes up the screen.
  Call(element, "origin", {CValue(0), CValue(0)});
  Call(element, "transform", {CValue(1), CValue(1), CValue(90)});
  // With y pointing down the screen, a turn of 90 degrees sends (10, 0) to (0, -10), and adding
  // the position (100, 50) gives (100, 40).
  const auto [x, y] = Apply(Matrix(element, 100, 50), 10, 0);
  EXPECT_NEAR(x, 100, kFloat);
  EXPECT_NEAR(y, 40, kFloat);

  // A left-aligned model pushes its text right by the left padding, scaled.
  Set(ModelOf(element), "__pad_bbox_l", false);
  Call(element, "transform", {CValue(1), CValue(1), CValue(0)});
  Call(element, "padding", {CValue(8), CValue(0), CValue(0), CValue(0)});
  // The left padding of 8 is added before the scale is applied: 100 + 8 = 108 at scale 1, and 100
  // + 2 * 8 = 116 at scale 2.
  EXPECT_NEAR(Apply(Matrix(element, 100, 50), 0, 0).first, 108, kFloat);
  Call(element, "transform", {CValue(2)});
  EXPECT_NEAR(Apply(Matrix(element, 100, 50), 0, 0).first, 116, kFloat);
}

TEST_F(ElementGeometryTest, TheMatrixIsKeptUntilAFlagOrAMove) {
  const CValue element = Shaped("Hi", 0, 0, 99, 19);
  const CValue first = Matrix(element, 100, 50);
  // Compares the array pointers and not the entries, because an equal but newly built matrix would
  // also cost the cached inverse.
  EXPECT_EQ(Matrix(element, 100.000001, 50).v.arr, first.v.arr) << "within the epsilon: the same array";
  // The stored position stays that of the build, so later positions are compared with 100 and not
  // with the slightly different one asked for in between.
  EXPECT_DOUBLE_EQ(Real(element, "__matrix_x"), 100);
  // Scale and skew belong to the model's key, unlike transform: they mark the key as out of date
  // and leave the matrix flag alone.
  Call(element, "scale", {CValue(2)});
  Call(element, "skew", {CValue(0.5), CValue(0)});
  EXPECT_FALSE(Get(element, "__matrix_dirty").Bool());
  EXPECT_TRUE(Get(element, "__model_cache_name_dirty").Bool());
  // A move rebuilds, and drops the inverse.
  Set(element, "__matrix_inverse", CValue(1));
  EXPECT_NE(Matrix(element, 101, 50).v.arr, first.v.arr);
  EXPECT_TRUE(Get(element, "__matrix_inverse").IsUndefined());
}

TEST_F(ElementGeometryTest, TheInverseRefusesANearlySingularMatrix) {
  const CValue tiny = Scaled(0.003);  // determinant 0.000009
  // The determinant lies below the engine's epsilon, so the input array itself comes back together
  // with a warning. Callers get a usable matrix but not an inverse.
  EXPECT_EQ(Run(qxl_Script___quill_matrix_inverse, {tiny}).v.arr, tiny.v.arr);
  EXPECT_EQ(Log(), "Quill: Warning! Determinant of the matrix is zero\n");
  log_.Clear();
  // Just on the other side of the limit: 0.004 squared is 0.000016, and the inverse holds 1 /
  // 0.004 = 250. The wider tolerance allows for single precision at that size.
  const CValue inverse = Run(qxl_Script___quill_matrix_inverse, {Scaled(0.004)});
  EXPECT_NEAR(inverse[0].Real(), 250, 0.01);
  EXPECT_NEAR(inverse[5].Real(), 250, 0.01);
  EXPECT_EQ(Log(), "");
  const CValue identity = CallBuiltin("matrix_build_identity", {});
  const CValue again = Run(qxl_Script___quill_matrix_inverse, {identity});
  // Even when the result equals the input, a successful inversion returns a new array, so changing
  // one does not touch the other.
  EXPECT_NE(again.v.arr, identity.v.arr);
  // Indices divisible by 5 are 0, 5, 10 and 15, the diagonal of the 4 by 4 matrix.
  for (int32_t i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(again[i].Real(), i % 5 == 0 ? 1 : 0) << i;
}

// ---- scale to box -----------------------------------------------------------------------

TEST_F(ElementGeometryTest, ScaleToBox) {
  struct Case {
    const char* what;
    double width, height, fit, padding;  // the model's size and fit scale, left and right padding
    CValue boxWidth, boxHeight, maximise;
    double scale;
  };
  // The scale is the smaller ratio of box to size, capped at 1 unless maximise is on and both
  // sides are set. Too wide: 200 / 400 = 0.5. Maximised: the smaller of 200 / 100 and 1000 / 50 is
  // 2. Paddings: 100 / (180 + 10 + 10) = 0.5. Fit scale: 100 / (400 * 0.5) = 0.5.
  const Case cases[] = {
      {"no box", 400, 20, 1, 0, CValue(), CValue(), CValue(true), 1},
      {"too wide", 400, 20, 1, 0, CValue(200), CValue(0), CValue(), 0.5},
      {"narrow text is not enlarged", 100, 20, 1, 0, CValue(200), CValue(0), CValue(), 1},
      {"maximise with one side set", 100, 50, 1, 0, CValue(200), CValue(0), CValue(true), 1},
      {"maximise, the smaller ratio", 100, 50, 1, 0, CValue(200), CValue(1000), CValue(true), 2},
      {"paddings count", 180, 20, 1, 10, CValue(100), CValue(0), CValue(), 0.5},
      {"the fit scale counts", 400, 20, 0.5, 0, CValue(100), CValue(0), CValue(), 0.5},
      {"a zero-size model maximised", 0, 0, 1, 0, CValue(10), CValue(10), CValue(true), 1},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CValue element = Keep(NewElement("Hi", ++n));
    // The padding is part of the key: set before the model is fetched.
    Call(element, "padding", {CValue(c.padding), CValue(0), CValue(c.padding), CValue(0)});
    const CValue model = ModelOf(element);
    // Written after the build, so the measured size of "Hi" gives way to the figures of the case.
    Set(model, "__width", c.width);
    Set(model, "__height", c.height);
    Set(model, "__fit_scale", c.fit);
    Call(element, "scale_to_box", {c.boxWidth, c.boxHeight, c.maximise});
    Call(element, "__update_scale_to_box_scale");
    EXPECT_DOUBLE_EQ(Real(element, "__scale_to_box_scale"), c.scale);
  }
  // Without a box the model is not asked its size (an unusable size would raise).
  const CValue unasked = Keep(NewElement("Hi", "unasked"));
  // Undefined is the unusable size: a calculation with it would raise an error, so reaching the
  // next check at all shows that it was not read.
  Set(ModelOf(unasked), "__width", CValue());
  Call(unasked, "__update_scale_to_box_scale");
  EXPECT_DOUBLE_EQ(Real(unasked, "__scale_to_box_scale"), 1);
  // Without a model there is nothing to measure.
  const CValue empty = Keep(NewElement(""));
  Call(empty, "scale_to_box", {CValue(100), CValue(100)});
  Call(empty, "__update_scale_to_box_scale");
  EXPECT_DOUBLE_EQ(Real(empty, "__scale_to_box_scale"), 1);
}

TEST_F(ElementGeometryTest, ScaleToBoxFlags) {
  const CValue element = Shaped("Hi", 0, 0, 399, 19);
  // Settles the flags that a new element starts with, so that what is seen below comes from the
  // calls of this test.
  Call(element, "__update_scale_to_box_scale");
  const auto clear = [&] {
    for (const char* flag : {"__matrix_dirty", "__bbox_dirty", "__scale_to_box_dirty"}) Set(element, flag, false);
  };
  // On a new box 0 by 0 nothing changes.
  clear();
  // A negative width and an undefined height both become 0. That equals the box the element
  // already has, so the setter finds no change and raises no flag.
  Call(element, "scale_to_box", {CValue(-5), CValue()});
  EXPECT_FALSE(Get(element, "__scale_to_box_dirty").Bool());
  // A box that shrinks: the update raises the matrix and box flags.
  Call(element, "scale_to_box", {CValue(200), CValue(50)});
  EXPECT_TRUE(Get(element, "__scale_to_box_dirty").Bool());
  EXPECT_FALSE(Get(element, "__matrix_dirty").Bool()) << "the setter raises only its own flag";
  Call(element, "__update_scale_to_box_scale");
  EXPECT_DOUBLE_EQ(Real(element, "__scale_to_box_scale"), 0.5);
  EXPECT_TRUE(Get(element, "__matrix_dirty").Bool());
  EXPECT_TRUE(Get(element, "__bbox_dirty").Bool());
  // Another box with the same scale: only its own flag.
  clear();
  // The height ratio goes from 2.5 to 3, but the width still limits the scale to 0.5. An unchanged
  // scale leaves the matrix and the boxes valid, so neither needs a rebuild.
  Call(element, "scale_to_box", {CValue(200), CValue(60)});
  Call(element, "__update_scale_to_box_scale");
  EXPECT_FALSE(Get(element, "__matrix_dirty").Bool());
  EXPECT_FALSE(Get(element, "__bbox_dirty").Bool());
  // (-5, undefined) on a box that was set clears it to 0 by 0.
  Call(element, "scale_to_box", {CValue(-5), CValue()});
  EXPECT_TRUE(Get(element, "__scale_to_box_dirty").Bool());
  EXPECT_DOUBLE_EQ(Real(element, "__scale_to_box_width"), 0);
  EXPECT_DOUBLE_EQ(Real(element, "__scale_to_box_height"), 0);
}

// ---- boxes ----------------------------------------------------------------------------------

TEST_F(ElementGeometryTest, BoxesFollowOriginScaleAndTurn) {
  struct Case {
    const char* what;
    double originX, originY, xscale, yscale, angle;
    double left, top, right, bottom;
    double corners[8];
  };
  // Corners run top left, top right, bottom left, bottom right, as x and y pairs. The quarter turn
  // maps (x, y) to (y, -x), so (99, 19) lands on (19, -99); the origin (5, 3) is subtracted,
  // giving -5 to 94 and -3 to 16.
  const Case cases[] = {
      {"plain", 0, 0, 1, 1, 0, 0, 0, 99, 19, {0, 0, 99, 0, 0, 19, 99, 19}},
      {"origin", 5, 3, 1, 1, 0, -5, -3, 94, 16, {-5, -3, 94, -3, -5, 16, 94, 16}},
      {"quarter turn", 0, 0, 1, 1, 90, 0, -99, 19, 0, {0, 0, 0, -99, 19, 0, 19, -99}},
      {"doubled", 0, 0, 2, 2, 0, 0, 0, 198, 38, {0, 0, 198, 0, 0, 38, 198, 38}},
  };
  // Same order as the corners array above, so index k names the member that holds corners[k].
  const char* obb[] = {"__bbox_obb_x0", "__bbox_obb_y0", "__bbox_obb_x1", "__bbox_obb_y1",
                       "__bbox_obb_x2", "__bbox_obb_y2", "__bbox_obb_x3", "__bbox_obb_y3"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CValue element = Shaped("Hi", 0, 0, 99, 19);
    Call(element, "origin", {CValue(c.originX), CValue(c.originY)});
    Call(element, "transform", {CValue(c.xscale), CValue(c.yscale), CValue(c.angle)});
    Call(element, "__update_bbox_matrix");
    // The raw size is that of the untransformed model in every case of the table, and only the
    // aabb and obb members follow origin, scale and angle.
    EXPECT_DOUBLE_EQ(Real(element, "__bbox_raw_width"), 100);
    EXPECT_DOUBLE_EQ(Real(element, "__bbox_raw_height"), 20);
    EXPECT_NEAR(Real(element, "__bbox_aabb_left"), c.left, kFloat);
    EXPECT_NEAR(Real(element, "__bbox_aabb_top"), c.top, kFloat);
    EXPECT_NEAR(Real(element, "__bbox_aabb_right"), c.right, kFloat);
    EXPECT_NEAR(Real(element, "__bbox_aabb_bottom"), c.bottom, kFloat);
    // One is added after the transform, so the doubled box is 1 + 198 = 199 wide and not twice
    // 100.
    EXPECT_NEAR(Real(element, "__bbox_aabb_width"), 1 + c.right - c.left, kFloat);
    EXPECT_NEAR(Real(element, "__bbox_aabb_height"), 1 + c.bottom - c.top, kFloat);
    for (int32_t k = 0; k < 8; ++k) EXPECT_NEAR(Real(element, obb[k]), c.corners[k], kFloat) << obb[k];
  }
}

TEST_F(ElementGeometryTest, BoxesAreRebuiltOnlyWhenDirty) {
  const CValue element = Shaped("Hi", 0, 0, 99, 19);
  Call(element, "__update_bbox_matrix");
  // The model changes behind the element's back: the second update does not look.
  SetExtent(ModelOf(element), 0, 0, 49, 9);
  Call(element, "__update_bbox_matrix");
  EXPECT_DOUBLE_EQ(Real(element, "__bbox_aabb_right"), 99);
  // Nor does drawing somewhere else.
  Matrix(element, 300, 200);
  // The boxes are kept relative to the draw position, so a new position rebuilds the matrix but
  // does not make them out of date.
  EXPECT_FALSE(Get(element, "__bbox_dirty").Bool());
  EXPECT_DOUBLE_EQ(Call(element, "get_right").Real(), 99);

  // No model: edges and corners 0, the sizes kept.
  Call(element, "flush");
  // Raised by hand so that the update does its work on the flushed element and can't return early
  // with the old figures.
  Set(element, "__bbox_dirty", true);
  Call(element, "__update_bbox_matrix");
  EXPECT_DOUBLE_EQ(Real(element, "__bbox_aabb_right"), 0);
  EXPECT_DOUBLE_EQ(Real(element, "__bbox_obb_x3"), 0);
  EXPECT_DOUBLE_EQ(Real(element, "__bbox_raw_width"), 100);
  EXPECT_DOUBLE_EQ(Real(element, "__bbox_aabb_width"), 100);
}

TEST_F(ElementGeometryTest, BoxQueriesAddTheDrawPosition) {
  const CValue element = Shaped("Hi", 0, 0, 99, 19);
  EXPECT_DOUBLE_EQ(Call(element, "get_left", {CValue(100)}).Real(), 100);
  EXPECT_DOUBLE_EQ(Call(element, "get_right").Real(), 99);
  // An explicit undefined counts as position 0, the same as leaving the argument out.
  EXPECT_DOUBLE_EQ(Call(element, "get_bottom", {CValue()}).Real(), 19);
  EXPECT_DOUBLE_EQ(Call(element, "get_top", {CValue(7)}).Real(), 7);
  // The position is added to the edges, so right is 10 + 99 = 109 and bottom is 20 + 19 = 39,
  // while width and height stay 100 and 20.
  const CValue box = Call(element, "get_bbox", {CValue(10), CValue(20)});
  const std::vector<std::pair<const char*, double>> fields = {
      {"x", 10},  {"y", 20},  {"left", 10}, {"top", 20}, {"right", 109}, {"bottom", 39}, {"width", 100}, {"height", 20},
      {"x0", 10}, {"y0", 20}, {"x1", 109},  {"y1", 20},  {"x2", 10},     {"y2", 39},     {"x3", 109},    {"y3", 39}};
  const CValue names = CallBuiltin("variable_struct_get_names", {box});
  // The count guards against further fields, since the loop below can only notice missing or wrong
  // ones.
  EXPECT_EQ(Length(names), 16);
  for (const auto& [name, value] : fields) EXPECT_DOUBLE_EQ(Member(box, name).Real(), value) << name;

  // Turned: left is the smallest corner; the width of the query ignores the transform.
  Call(element, "transform", {CValue(2), CValue(2), CValue(90)});
  // Scale 2 and a turn of 90 degrees send (99, 19) to (38, -198), so top is -198 and the width is
  // 1 + 38 = 39.
  const CValue turned = Call(element, "get_bbox");
  EXPECT_NEAR(Member(turned, "left").Real(), 0, kFloat);
  EXPECT_NEAR(Member(turned, "top").Real(), -198, kFloat);
  EXPECT_NEAR(Member(turned, "width").Real(), 39, kFloat);
  EXPECT_DOUBLE_EQ(Call(element, "get_width").Real(), 100);
  EXPECT_DOUBLE_EQ(Call(element, "get_height").Real(), 20);
}

TEST_F(ElementGeometryTest, TheRevealedBox) {
  const CValue element = Shaped("Hi", 0, 0, 99, 19);
  // Nothing revealed: the whole box, x and y included.
  const CValue whole = Call(element, "get_bbox_revealed");
  EXPECT_DOUBLE_EQ(Member(whole, "x").Real(), 0);
  EXPECT_DOUBLE_EQ(Member(whole, "right").Real(), 99);
  // A typist on an element without a model: the point box.
  const CValue typist = Keep(CValue::NewStruct());
  Set(typist, "__window_array", CallBuiltin("array_create", {CValue(6), CValue(3)}));
  Set(typist, "__window_index", 0);
  const CValue point = Call(NewElement(""), "get_bbox_revealed", {CValue(5), CValue(6), typist});
  // The point box has two fields fewer than the usual sixteen: x and y are left out, as the last
  // check on it confirms.
  EXPECT_EQ(Length(CallBuiltin("variable_struct_get_names", {point})), 14);
  for (const auto& [name, value] : std::vector<std::pair<const char*, double>>{
           {"left", 5}, {"right", 5}, {"top", 6}, {"bottom", 6}, {"width", 1}, {"height", 1}, {"x3", 5}, {"y3", 6}})
    EXPECT_DOUBLE_EQ(Member(point, name).Real(), value) << name;
  EXPECT_TRUE(Member(point, "x").IsUndefined());
  // With a model, the switched-off glyph data stops it; a reveal position does the same.
  const std::string refused =
      Fatal("Getting the revealed glyph bounding box requires QUILL_ALLOW_GLYPH_DATA_GETTER to be set to <true>");
  EXPECT_EQ(CallError(element, "get_bbox_revealed", {CValue(0), CValue(0), typist}), refused);
  // Set directly on the element, so the reveal position alone has to lead to the glyph data check,
  // with no typist passed in.
  Set(element, "__tw_reveal", 4);
  EXPECT_EQ(CallError(element, "get_bbox_revealed", {CValue(0), CValue(0)}), refused);
}

TEST_F(ElementGeometryTest, TheDebugOutlineShowsTheWrapLimits) {
  // The real function is needed even though only draw_rectangle is swapped, because FakeRectangle
  // has to ask for the colour in force.
  g_getColour = Original("draw_get_colour");
  Swap("draw_rectangle", &FakeRectangle);
  g_rectangles.clear();
  // Any colour other than the outline's 255 would do here. A different one makes it visible
  // whether debug_draw_bbox restores what it found.
  CallBuiltin("draw_set_colour", {CValue(0x123456)});
  struct Case {
    const char* what;
    CValue halign, valign;
    double width, height;
    std::vector<std::string> drawn;
  };
  // The box is laid out from the draw position (400, 300) by the alignment. Centred, 200 wide runs
  // from 300 to 500; right aligned from 200 to 400; alignment 4 starts at 400 like the left one. A
  // limit of -1 is used as a size, so 400 - 1 gives 399. The second rectangle is the first one
  // moved in by 1 on all sides.
  const Case cases[] = {
      {"no limits", CValue(0), CValue(0), -1, -1, {"400,300,399,299,1@255", "401,301,398,298,1@255"}},
      {"centre and middle", CValue(1), CValue(1), 200, 100, {"300,250,500,350,1@255", "301,251,499,349,1@255"}},
      {"right and bottom", CValue(2), CValue(2), 200, 100, {"200,200,400,300,1@255", "201,201,399,299,1@255"}},
      {"pinned centre", CValue(4), CValue(0), 200, 100, {"400,300,600,400,1@255", "401,301,599,399,1@255"}},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CValue element = NewElement("Hi", ++n);
    Set(element, "__starting_halign", c.halign);
    Set(element, "__starting_valign", c.valign);
    Set(element, "__wrap_max_width", c.width);
    Set(element, "__wrap_max_height", c.height);
    // Emptied after the element is made and set up, so the comparison covers the outline's two
    // calls and nothing before them.
    g_rectangles.clear();
    EXPECT_EQ(Call(element, "debug_draw_bbox", {CValue(400), CValue(300)}).Obj(), element.Obj());
    EXPECT_EQ(g_rectangles, c.drawn);
    EXPECT_EQ(CallBuiltin("draw_get_colour", {}).Real(), 0x123456) << "the colour is put back";
  }
}

// ---- regions ---------------------------------------------------------------------------------

class ElementRegionTest : public ElementGeometryTest {
 protected:
  // A region record of page 0 with its boxes (x1, y1, x2, y2 each).
  void AddRegion(const CValue& model, const char* name, std::vector<std::vector<double>> boxes, int start = 0,
                 int end = 0) const {
    // Rooted at once, because the boxes and arrays made below could let the collector run before
    // the region is attached to its page.
    const CValue region = Keep(CValue::NewStruct());
    Set(region, "__name", name);
    Set(region, "__start_glyph", start);
    Set(region, "__end_glyph", end);
    const CValue array = CallBuiltin("array_create", {CValue(0)});
    for (const auto& b : boxes) {
      const CValue box = CValue::NewStruct();
      Set(box, "__x1", b[0]);
      Set(box, "__y1", b[1]);
      Set(box, "__x2", b[2]);
      Set(box, "__y2", b[3]);
      CallBuiltin("array_push", {array, box});
    }
    Set(region, "__bbox_array", array);
    // Appended at the end, so the order of the AddRegion calls is the order of the page's list,
    // which decides between overlapping regions.
    CallBuiltin("array_push", {Get(Page(model, 0), "__region_array"), region});
  }
  // The first pair is where the element is drawn, the second is the pointer. Going through Text
  // turns a miss into the word "undefined", so hits and misses compare alike.
  static std::string Detect(const CValue& element, double ex, double ey, double px, double py) {
    return Text(Call(element, "region_detect", {CValue(ex), CValue(ey), CValue(px), CValue(py)}));
  }
};

TEST_F(ElementRegionTest, ThePointerFindsTheLatestRegionUnderIt) {
  const CValue element = Shaped("Hi", 0, 0, 99, 19);
  const CValue model = ModelOf(element);
  EXPECT_EQ(Detect(element, 100, 50, 105, 55), "undefined") << "no regions";
  AddRegion(model, "a", {{0, 0, 20, 10}});
  AddRegion(model, "b", {{10, 0, 30, 10}});
  AddRegion(model, "c", {{40, 0, 50, 5}, {0, 12, 10, 19}});
  struct Case {
    double x, y;
    const char* found;
  };
  // Taking off the element's position (100, 50) gives the model point. (120, 60) becomes (20, 10),
  // which a and b share; (105, 65) becomes (5, 15), in c's second box; (135, 55) becomes (35, 5),
  // in the gap between b and c; and 49.5 is half a unit above the top edge.
  const Case cases[] = {
      {100, 50, "a"},                                                    // a corner is inside
      {120, 60, "b"},                                                    // an edge point of a, inside b: the later wins
      {105, 55, "a"},         {145, 52, "c"},           {105, 65, "c"},  // either box of c
      {135, 55, "undefined"}, {100, 49.5, "undefined"},
  };
  for (const Case& c : cases) EXPECT_EQ(Detect(element, 100, 50, c.x, c.y), c.found) << c.x << "," << c.y;
}

// The world matrix is the device's: a started one keeps what is set.
class ElementRegionWorldTest : public ElementRegionTest {
 protected:
  // The device starts on top of the finished library set-up, and TearDown goes the other way
  // round, so the device stops before the library is taken down.
  void SetUp() override {
    ElementRegionTest::SetUp();
    device_.Start(TextDeviceScope::StandInTextShaders());
  }
  void TearDown() override {
    device_.Stop();
    ElementRegionTest::TearDown();
  }
  TextDeviceScope device_;
};

TEST_F(ElementRegionWorldTest, TheInverseFollowsTheElementNotTheWorld) {
  const CValue element = Shaped("Hi", 0, 0, 99, 19);
  AddRegion(ModelOf(element), "a", {{0, 0, 20, 10}});
  EXPECT_EQ(Detect(element, 100, 50, 105, 55), "a");
  // The array from the first query is held on to, so that a pointer comparison can tell reuse from
  // a rebuild with equal values.
  const CValue inverse = Get(element, "__matrix_inverse");
  // The world moves by 1000: the cached inverse still answers for the old one.
  CallBuiltin("matrix_set",
              {CValue(2), CallBuiltin("matrix_build", {CValue(1000), CValue(0), CValue(0), CValue(0), CValue(0),
                                                       CValue(0), CValue(1), CValue(1), CValue(1)})});
  EXPECT_EQ(Detect(element, 100, 50, 105, 55), "a");
  EXPECT_EQ(Get(element, "__matrix_inverse").v.arr, inverse.v.arr);
  // A new element position rebuilds it, now with the world's move.
  EXPECT_EQ(Detect(element, 101, 50, 106, 55), "undefined");
  EXPECT_EQ(Detect(element, 101, 50, 1106, 55), "a");
}

TEST_F(ElementRegionTest, TheHighlight) {
  const CValue element = Shaped("Hi", 0, 0, 99, 19);
  // Glyphs 4 to 9 differ from the helper's default of 0, so the test can see that the highlight
  // copies the region's range.
  AddRegion(ModelOf(element), "word", {{0, 0, 20, 10}}, 4, 9);
  EXPECT_TRUE(Call(element, "region_set_active", {CValue("word"), CValue(255), CValue(0.5)}).IsUndefined());
  EXPECT_DOUBLE_EQ(Real(element, "__region_glyph_start"), 4);
  EXPECT_DOUBLE_EQ(Real(element, "__region_glyph_end"), 9);
  EXPECT_DOUBLE_EQ(Real(element, "__region_colour"), 255);
  EXPECT_DOUBLE_EQ(Real(element, "__region_blend"), 0.5);
  EXPECT_STREQ(Call(element, "region_get_active").Text(), "word");
  // The name is looked up before anything is stored, so a failed call leaves the earlier highlight
  // complete, as the next two checks show.
  EXPECT_EQ(CallError(element, "region_set_active", {CValue("x"), CValue(1), CValue(1)}),
            Fatal("Region \"x\" not found"));
  EXPECT_STREQ(Call(element, "region_get_active").Text(), "word") << "the old highlight stays";
  EXPECT_DOUBLE_EQ(Real(element, "__region_blend"), 0.5);
  // Undefined as the name is the way to switch the highlight off. It needs no colour or blend, and
  // it sets range, colour and blend back to 0.
  EXPECT_TRUE(Call(element, "region_set_active", {CValue()}).IsUndefined());
  EXPECT_TRUE(Call(element, "region_get_active").IsUndefined());
  for (const char* member : {"__region_glyph_start", "__region_glyph_end", "__region_colour", "__region_blend"})
    EXPECT_DOUBLE_EQ(Real(element, member), 0) << member;
  // Without a model the engine's own error, as the member read of undefined gives.
  const std::string noModel = "Unable to get variable __pages_array of a value of kind undefined";
  EXPECT_EQ(CallError(NewElement(""), "region_set_active", {CValue("word")}), noModel);
  EXPECT_EQ(CallError(NewElement(""), "region_detect", {CValue(0), CValue(0), CValue(0), CValue(0)}), noModel);
}

// ---- pages ------------------------------------------------------------------------------------

class ElementPagesTest : public ElementGeometryTest {
 protected:
  // An element whose model has three pages, page n with 10 + n lines.
  CValue ThreePages() const {
    const CValue element = Keep(NewElement("Hi"));
    const CValue model = ModelOf(element);
    while (Get(model, "__pages").Real() < 3) Call(model, "__new_page");
    // A different line count per page tells from the answer which page a query has read.
    for (int32_t n = 0; n < 3; ++n) Set(Page(model, n), "__line_count", 10 + n);
    return element;
  }
};

TEST_F(ElementPagesTest, ThePageIsClampedToTheModel) {
  // An element whose model was never built has no pages to measure against. The request for page 2
  // ends up as 0, and no warning is logged.
  EXPECT_DOUBLE_EQ(Call(Call(NewElement("Never built"), "page", {CValue(2)}), "get_page").Real(), 0);
  EXPECT_EQ(Log(), "");
  const CValue element = ThreePages();
  Call(element, "page", {CValue(-1)});
  EXPECT_EQ(Log(), "Quill: Warning! Cannot set a text element's page to less than 0\n");
  EXPECT_DOUBLE_EQ(Call(element, "get_page").Real(), 0);
  log_.Clear();
  // With three pages the highest index is 2, so 5 is lowered to 2 with a warning, and the element
  // counts as being on its last page.
  Call(element, "page", {CValue(5)});
  EXPECT_EQ(Log(), "Quill: Warning! Page 5.0000 is too big. Valid pages are from 0 to 2.0000 (pages are 0-indexed)\n");
  EXPECT_DOUBLE_EQ(Call(element, "get_page").Real(), 2);
  EXPECT_TRUE(Call(element, "on_last_page").Bool());
  log_.Clear();
  // Lowered by hand, since the page changes above may have raised it. Setting the same page must
  // leave it down, and a different page must raise it.
  Set(element, "__bbox_dirty", false);
  Call(element, "page", {CValue(2)});
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(Get(element, "__bbox_dirty").Bool()) << "the same page";
  // A fraction within the range is stored as it is. When it is used as an index it is cut to 1,
  // hence the 10 + 1 = 11 lines, and it is not equal to 2, so it is not the last page.
  Call(element, "page", {CValue(1.5)});
  EXPECT_TRUE(Get(element, "__bbox_dirty").Bool());
  EXPECT_DOUBLE_EQ(Call(element, "get_page").Real(), 1.5);
  EXPECT_DOUBLE_EQ(Call(element, "get_line_count").Real(), 11) << "page 1 is read";
  EXPECT_FALSE(Call(element, "on_last_page").Bool());
  EXPECT_DOUBLE_EQ(Call(element, "get_page_count").Real(), 3);
}

TEST_F(ElementPagesTest, QueriesCheckThePageBeforeTheSwitches) {
  const CValue element = ThreePages();
  // An explicit page is checked against the model and refused with an error, where the page setter
  // would only warn and clamp.
  EXPECT_EQ(CallError(element, "get_glyph_count", {CValue(7)}),
            Fatal("Page index 7 doesn't exist. Maximum page index is 2"));
  EXPECT_EQ(CallError(element, "get_line_count", {CValue(-1)}),
            Fatal("Page index -1 doesn't exist. Minimum page index is 0"));
  EXPECT_EQ(CallError(element, "get_text", {CValue(9)}), Fatal("Page index 9 doesn't exist. Maximum page index is 2"));
  // Without an argument the current page is used, which exists, so the call gets as far as the
  // switch. With page 9 above, the page error came first.
  EXPECT_EQ(CallError(element, "get_text"), Fatal("Cannot get text, QUILL_ALLOW_TEXT_GETTER = <false>\n"
                                                  "Please set QUILL_ALLOW_TEXT_GETTER to <true> to get text"));
  EXPECT_EQ(CallError(element, "get_glyph_data", {CValue(0)}),
            Fatal("Cannot get glyph data, QUILL_ALLOW_GLYPH_DATA_GETTER = <false>\n"
                  "Please set QUILL_ALLOW_GLYPH_DATA_GETTER to <true> to get glyph data"));
  EXPECT_EQ(CallError(element, "get_pages"), Fatal(".get_pages() has been replaced by .get_page_count()"));
}

TEST_F(ElementPagesTest, EventsAtACharacterOrALine) {
  const CValue element = ThreePages();
  const CValue page = Page(ModelOf(element), 0);
  const CValue atLine = Keep(CallBuiltin("array_create", {CValue(1), CValue("line event")}));
  const CValue atChar = Keep(CallBuiltin("array_create", {CValue(1), CValue("char event")}));
  // Events are stored under the position written as a string, so the query's number 2 has to find
  // the key "2". Both tables use the same key, so a mix-up of the two would show.
  CallBuiltin("variable_struct_set", {Get(page, "__line_events"), CValue("2"), atLine});
  CallBuiltin("variable_struct_set", {Get(page, "__char_events"), CValue("2"), atChar});
  // The third argument chooses the line table, and the undefined second one means the current
  // page. Comparing array pointers shows that the stored array itself is returned.
  EXPECT_EQ(Call(element, "get_events", {CValue(2), CValue(), CValue(true)}).v.arr, atLine.v.arr);
  EXPECT_EQ(Call(element, "get_events", {CValue(2)}).v.arr, atChar.v.arr);
  const CValue none = Call(element, "get_events", {CValue(3)});
  EXPECT_EQ(Length(none), 0);
  EXPECT_EQ(Call(element, "get_events", {CValue(4)}).v.arr, none.v.arr) << "one shared empty array";
  // Page 3 is one past the end. The exact error is left open, since this query has no page check
  // of its own message to compare with.
  EXPECT_NE(CallError(element, "get_events", {CValue(0), CValue(3)}), "(no error)") << "no clamp";

  // Empty text: neutral answers, the same empty array.
  const CValue empty = NewElement("");
  EXPECT_DOUBLE_EQ(Call(empty, "get_page_count").Real(), 0);
  EXPECT_TRUE(Call(empty, "on_last_page").Bool());
  EXPECT_FALSE(Call(empty, "get_wrapped").Bool());
  EXPECT_DOUBLE_EQ(Call(empty, "get_text").Real(), 0);
  EXPECT_DOUBLE_EQ(Call(empty, "get_glyph_count").Real(), 0);
  EXPECT_EQ(Call(empty, "get_events", {CValue(0)}).v.arr, none.v.arr);
}

}  // namespace
}  // namespace element_geometry_test
