// The matrix built-ins over the renderer's matrix maths, and the script
// matrix stack (51 entries). A product A x B applies A first, so a pushed
// matrix is applied before everything already on the stack. Invariant: the
// top index stays within 0..50 and a refused call changes no matrix.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/graphics/GpuState.h"
#include "engine/graphics/GpuStateArgs.h"
#include "engine/graphics/Matrix.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/View.h"
#include "engine/value/Error.h"

namespace {

// Only top has an initialiser, and entry 0 becomes the identity through MatrixStack_Clear, so that
// has to run before the first push or read of the stack.
struct ScriptMatrixStack {
  float entries[kMatrixStack_Top + 1][16];
  int32_t top = 0;
};
ScriptMatrixStack g_matrixStack;

// Kinds 0 view, 1 projection, 2 world; read as unsigned so negatives fail.
bool MatrixKindValid(int32_t kind) { return uint32_t(kind) <= uint32_t(kMatrix_World); }

}  // namespace

int32_t MatrixStack_TopIndex() { return g_matrixStack.top; }

// Any slot from 0 to 50 is reachable, even one above the top, where the contents are left over
// from earlier pushes. Other indices give null, which the caller must check.
const float* MatrixStack_Entry(int32_t index) {
  return index >= 0 && index <= kMatrixStack_Top ? g_matrixStack.entries[index] : nullptr;
}

// Rewriting entry 0 is enough: a push fills the next slot before the top index reaches it, so
// stale matrices higher up are never taken for live ones.
void MatrixStack_Clear() {
  g_matrixStack.top = 0;
  Matrix_Identity(g_matrixStack.entries[0]);
}

// ---- builders ------------------------------------------------------------------------------

void F_MatrixBuildIdentity(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  float m[16];
  Matrix_Identity(m);
  GS_SetMatrixResult(result, m);
}

// Arguments 0 to 2 are the position, 3 to 5 the angles in degrees and 6 to 8 the scales. Each
// scale multiplies one column, so it acts on the rotated coordinate, and the position in the last
// row stays unscaled. With zero angles, position (10, 20, 30) and scales (2, 3, 4), the point (1,
// 1, 1) goes to (12, 23, 34).
void F_MatrixBuild(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  // ZqrGF is not given argc, so the exact count has to be settled before the loop reads nine
  // arguments.
  if (argc != 9) {
    Error_Raise("Illegal argument count or type");
    return;
  }
  float a[9];
  for (int i = 0; i < 9; ++i) a[i] = ZqrGF(args, i);
  // The angles are negated before use.
  const float x = -a[3] * kGR_DegToRad, y = -a[4] * kGR_DegToRad, z = -a[5] * kGR_DegToRad;
  // Because of the negation, a z angle of 90 gives sZ = -1 and cZ of about 0, which turns +x
  // towards -y.
  const float sX = std::sin(x), cX = std::cos(x), sY = std::sin(y), cY = std::cos(y);
  const float sZ = std::sin(z), cZ = std::cos(z);
  const float xs = a[6], ys = a[7], zs = a[8];
  // clang-format off
  const float m[16] = {(cZ * cY - sX * sZ * sY) * xs, (sZ * cY + sX * cZ * sY) * ys, -sY * cX * zs, 0,
                       -sZ * cX * xs,                 cZ * cX * ys,                  sX * zs,       0,
                       (sX * sZ * cY + cZ * sY) * xs, (sZ * sY - sX * cZ * cY) * ys, cY * cX * zs,  0,
                       a[0],                          a[1],                          a[2],          1};
  // clang-format on
  GS_SetMatrixResult(result, m);
}

void F_MatrixBuildLookAt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  float a[9];
  // argc goes along with each index, so a short argument list is left to GS_ArgF to deal with.
  for (int i = 0; i < 9; ++i) a[i] = GS_ArgF(args, argc, i);
  float m[16];
  Matrix_BuildLookAt(m, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
  GS_SetMatrixResult(result, m);
}

void F_MatrixBuildProjectionOrtho(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  float m[16];
  Matrix_BuildOrthographic(m, GS_ArgF(args, argc, 0), GS_ArgF(args, argc, 1), GS_ArgF(args, argc, 2),
                           GS_ArgF(args, argc, 3));
  GS_SetMatrixResult(result, m);
}

void F_MatrixBuildProjectionPerspective(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Set before the checks, so that a refusal leaves the script an undefined result instead of
  // whatever the slot held.
  GS_SetUndefined(result);
  const float w = GS_ArgF(args, argc, 0), h = GS_ArgF(args, argc, 1);
  // The comparison is exact: negative and very small sizes still reach the builder.
  if (w == 0.0f || h == 0.0f) {
    Error_Raise("matrix_build_projection_perspective() - can't have width or height of zero");
    return;
  }
  float m[16];
  Matrix_BuildPerspective(m, w, h, GS_ArgF(args, argc, 2), GS_ArgF(args, argc, 3));
  GS_SetMatrixResult(result, m);
}

void F_MatrixBuildProjectionPerspectiveFov(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  const float fov = GS_ArgF(args, argc, 0), aspect = GS_ArgF(args, argc, 1);
  if (fov == 0.0f || aspect == 0.0f) {
    Error_Raise("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    return;
  }
  float m[16];
  // Only the field of view is an angle and gets converted; the aspect and the last two arguments
  // pass through as given.
  Matrix_BuildPerspectiveFov(m, fov * kGR_DegToRad, aspect, GS_ArgF(args, argc, 2), GS_ArgF(args, argc, 3));
  GS_SetMatrixResult(result, m);
}

// ---- arithmetic ----------------------------------------------------------------------------

void F_MatrixMultiply(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  if (argc != 2) {
    Error_Raise("Illegal argument count expected 2 got %d", argc);
    return;
  }
  // Tested apart from GS_ReadMatrix so that a value of the wrong type and an array that is no
  // matrix raise different messages.
  if (GS_ArrayOf(&args[0]) == nullptr || GS_ArrayOf(&args[1]) == nullptr) {
    Error_Raise("Illegal argument type expected array");
    return;
  }
  float a[16], b[16], out[16];
  if (!GS_ReadMatrix(&args[0], a) || !GS_ReadMatrix(&args[1], b)) {
    Error_Raise("Illegal matrix expected array with 16 elements");
    return;
  }
  // The first argument acts first: with a scale in args[0] and a move in args[1], a vertex is
  // scaled and then moved. The product goes to its own buffer, so neither input is overwritten
  // while it is still being read.
  Matrix_Multiply(out, a, b);
  GS_SetMatrixResult(result, out);
}

void F_MatrixInverse(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  if (argc != 1) {
    Error_Raise("matrix_inverse: Illegal argument count expected 1 got %d", argc);
    return;
  }
  if (GS_ArrayOf(&args[0]) == nullptr) {
    Error_Raise("matrix_inverse: Illegal argument type expected array");
    return;
  }
  float m[16];
  if (!GS_ReadMatrix(&args[0], m)) {
    Error_Raise("matrix_inverse: Illegal matrix expected array with 16 elements");
    return;
  }
  // The inversion happens in place in the local copy, so the script's array is untouched. When
  // Matrix_Invert reports failure no error is raised and the script receives undefined.
  if (Matrix_Invert(m)) GS_SetMatrixResult(result, m);
}

// A short array reads its missing elements as 0; fewer than five arguments
// give the three-value form with w = 1.
void F_MatrixTransformVertex(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  // The count is tested first so that args[0] is not touched when there are no arguments.
  const CountedArray* a = argc > 0 ? GS_ArrayOf(&args[0]) : nullptr;
  if (a == nullptr) {
    Error_Raise("Illegal argument type");
    return;
  }
  float m[16] = {};
  // Elements past the sixteenth are ignored, which also keeps the loop inside m.
  const int32_t n = std::min(a->length, 16);
  for (int32_t i = 0; i < n; ++i) m[i] = float(RValue_AsReal(&a->items[i]));
  const float x = GS_ArgF(args, argc, 1), y = GS_ArgF(args, argc, 2), z = GS_ArgF(args, argc, 3);
  const bool withW = argc >= 5;
  const float w = withW ? ZqrGF(args, 4) : 1.0f;
  // The vertex is a row vector multiplied from the left, so m[12] to m[14] hold the translation,
  // weighted by w. With an identity whose m[12] is 10, (1, 2, 3) becomes (11, 2, 3), while w = 0
  // would leave the translation out. Nothing is divided by the fourth sum; the caller gets it only
  // in the form with w.
  const double out[4] = {x * m[0] + y * m[4] + z * m[8] + w * m[12], x * m[1] + y * m[5] + z * m[9] + w * m[13],
                         x * m[2] + y * m[6] + z * m[10] + w * m[14], x * m[3] + y * m[7] + z * m[11] + w * m[15]};
  GS_SetRealArray(result, out, withW ? 4 : 3);
}

// ---- current matrices ----------------------------------------------------------------------

void F_MatrixGet(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  const int32_t kind = GS_ArgI32(args, argc, 0);
  if (!MatrixKindValid(kind)) {
    Error_Raise("Illegal matrix type");
    return;
  }
  float m[16];
  GR_GetMatrix(kind, m);
  GS_SetMatrixResult(result, m);
}

// Every check comes before the first GR_SetMatrix, so a refused call leaves the current matrices
// alone. The view area depends on view and projection together, so setting one of them reads the
// other back to recompute it.
void F_MatrixSet(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  const int32_t kind = GS_ArgI32(args, argc, 0);
  if (!MatrixKindValid(kind)) {
    Error_Raise("Illegal matrix type");
    return;
  }
  if (argc < 2 || GS_ArrayOf(&args[1]) == nullptr) {
    Error_Raise("Illegal argument type, expecting matrix");
    return;
  }
  float m[16];
  if (!GS_ReadMatrix(&args[1], m)) {
    Error_Raise("Illegal matrix");
    return;
  }
  if (kind == kMatrix_World) {
    // The world matrix is no input to GR_UpdateViewArea, so this branch only marks the view as
    // changed.
    View_MarkChanged();
    GR_SetMatrix(kMatrix_World, m);
  } else if (kind == kMatrix_Projection) {
    float view[16];
    GR_GetMatrix(kMatrix_View, view);
    GR_SetMatrix(kMatrix_Projection, m);
    GR_UpdateViewArea(view, m);
  } else {
    float projection[16], flipped[16];
    GR_GetMatrix(kMatrix_Projection, projection);
    GR_SetMatrix(kMatrix_View, m);
    // The projection with its y axis flipped: P x diag(1, -1, 1, 1).
    std::memcpy(flipped, projection, sizeof flipped);
    // Elements 1, 5, 9 and 13 form the column that produces the output y. The flip is made on a
    // copy that feeds only the view area; the stored projection keeps its sign.
    for (int row = 0; row < 4; ++row) flipped[row * 4 + 1] = -flipped[row * 4 + 1];
    GR_UpdateViewArea(m, flipped);
  }
}

// ---- the stack -----------------------------------------------------------------------------

void F_MatrixStackPush(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  ScriptMatrixStack& s = g_matrixStack;
  // The top index may reach 50, so fifty pushes fit above the base entry and the next one is
  // refused.
  if (s.top >= kMatrixStack_Top) {
    Error_Raise("matrix_stack_push() - stack is full");
    return;
  }
  if (argc == 0) {
    // A push without arguments duplicates the top, so a script can change the copy with
    // F_MatrixStackSet and get the old matrix back with a pop.
    std::memcpy(s.entries[s.top + 1], s.entries[s.top], sizeof s.entries[0]);
    ++s.top;
    return;
  }
  if (argc == 1 && GS_ArrayOf(&args[0]) == nullptr) {
    Error_Raise("matrix_stack_push() - argument must be matrix");
    return;
  }
  // Read into a local first, so a failed read cannot leave a partly written stack slot.
  float m[16];
  if (!GS_ReadMatrix(&args[0], m)) {
    Error_Raise("matrix_stack_push() - matrix not valid");
    return;
  }
  // The top rises only once the matrix is accepted, so a refusal changes nothing.
  Matrix_Multiply(s.entries[s.top + 1], m, s.entries[s.top]);
  ++s.top;
}

void F_MatrixStackPop(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  GS_SetUndefined(result);
  // Popping at index 0 takes the top to -1 for a moment, and the clear brings it back to 0. It
  // also resets the base to the identity, even if F_MatrixStackSet had replaced it, and raises no
  // error.
  if (--g_matrixStack.top < 0) MatrixStack_Clear();
}

void F_MatrixStackSet(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  if (argc != 1 || GS_ArrayOf(&args[0]) == nullptr) {
    Error_Raise("matrix_stack_set() - expects matrix");
    return;
  }
  float m[16];
  if (!GS_ReadMatrix(&args[0], m)) {
    Error_Raise("matrix_stack_set() - Illegal matrix");
    return;
  }
  // The top is replaced outright and not combined with the entry beneath, unlike a push. At index
  // 0 this replaces the base matrix.
  std::memcpy(g_matrixStack.entries[g_matrixStack.top], m, sizeof m);
}

void F_MatrixStackClear(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  GS_SetUndefined(result);
  MatrixStack_Clear();
}

void F_MatrixStackTop(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  GS_SetMatrixResult(result, g_matrixStack.entries[g_matrixStack.top]);
}

void F_MatrixStackIsEmpty(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  // Empty means that only the base entry is left. A base changed by F_MatrixStackSet still counts
  // as empty, and F_MatrixStackTop still returns it.
  GS_SetReal(result, g_matrixStack.top == 0 ? 1.0 : 0.0);
}
