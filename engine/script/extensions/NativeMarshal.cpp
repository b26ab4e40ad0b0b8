// Calls into plain C functions of native libraries without a foreign-call
// library: every argument shape a record can declare has its own typed call,
// generated here. Up to four arguments, each is a double or a text pointer
// in any mix (bit i of the shape set: argument i is a text), 31 shapes; five
// to sixteen arguments are all doubles. Each shape exists with a double and
// with a text result.
#include <array>
#include <cstdint>
#include <utility>

#include "engine/script/extensions/NativeLibrary.h"

namespace {

template <uint32_t Shape, size_t I>
using MarshalArg = std::conditional_t<((Shape >> I) & 1u) != 0, const char*, double>;

template <uint32_t Shape, size_t I>
MarshalArg<Shape, I> MarshalPick(const double* numbers, const char* const* texts) {
  if constexpr (((Shape >> I) & 1u) != 0) {
    return texts[I];
  } else {
    return numbers[I];
  }
}

struct MarshalResult {
  double real = 0.0;
  const char* text = nullptr;
};

template <class R, uint32_t Shape, size_t... I>
void MarshalInvoke(void* entry, const double* numbers, const char* const* texts, MarshalResult* out,
                   std::index_sequence<I...>) {
  (void)numbers;  // unused by the shape without arguments
  (void)texts;
  using Fn = R (*)(MarshalArg<Shape, I>...);
  const R value = reinterpret_cast<Fn>(entry)(MarshalPick<Shape, I>(numbers, texts)...);
  if constexpr (std::is_same_v<R, double>) {
    out->real = value;
  } else {
    out->text = value;
  }
}

using MarshalCall = void (*)(void*, const double*, const char* const*, MarshalResult*);

template <class R, size_t N, uint32_t Shape>
void MarshalShape(void* entry, const double* numbers, const char* const* texts, MarshalResult* out) {
  MarshalInvoke<R, Shape>(entry, numbers, texts, out, std::make_index_sequence<N>());
}

// The 2^N shapes of N arguments, indexed by shape.
template <class R, size_t N, uint32_t... S>
constexpr std::array<MarshalCall, sizeof...(S)> MarshalShapesOf(std::integer_sequence<uint32_t, S...>) {
  return {&MarshalShape<R, N, S>...};
}

// Mixed shapes: row n holds the 2^n shapes of n arguments (n = 0..4).
template <class R>
struct MarshalMixed {
  static constexpr auto k0 = MarshalShapesOf<R, 0>(std::make_integer_sequence<uint32_t, 1>());
  static constexpr auto k1 = MarshalShapesOf<R, 1>(std::make_integer_sequence<uint32_t, 2>());
  static constexpr auto k2 = MarshalShapesOf<R, 2>(std::make_integer_sequence<uint32_t, 4>());
  static constexpr auto k3 = MarshalShapesOf<R, 3>(std::make_integer_sequence<uint32_t, 8>());
  static constexpr auto k4 = MarshalShapesOf<R, 4>(std::make_integer_sequence<uint32_t, 16>());
  static MarshalCall Get(int32_t n, uint32_t shape) {
    switch (n) {
      case 0:
        return k0[0];
      case 1:
        return k1[shape];
      case 2:
        return k2[shape];
      case 3:
        return k3[shape];
      default:
        return k4[shape];
    }
  }
};

// All-real shapes of 5 to 16 arguments, indexed by count - 5.
template <class R, size_t... N>
constexpr std::array<MarshalCall, sizeof...(N)> MarshalRealsOf(std::index_sequence<N...>) {
  return {&MarshalShape<R, N + 5, 0>...};
}

template <class R>
struct MarshalReals {
  static constexpr auto kCalls = MarshalRealsOf<R>(std::make_index_sequence<DLL_MAX_ARGS - 4>());
};

}  // namespace

bool DLL_MarshalCall(void* entry, int32_t argc, const int32_t* types, const double* numbers, const char* const* texts,
                     bool stringResult, double* real, const char** text) {
  if (entry == nullptr || argc < 0 || argc > DLL_MAX_ARGS) return false;
  uint32_t shape = 0;
  for (int32_t i = 0; i < argc; ++i) {
    if (types[i] == DLL_TYPE_STRING) shape |= 1u << i;
  }
  MarshalCall call = nullptr;
  if (argc <= DLL_MAX_MIXED_ARGS) {
    call = stringResult ? MarshalMixed<const char*>::Get(argc, shape) : MarshalMixed<double>::Get(argc, shape);
  } else {
    if (shape != 0) return false;
    call = stringResult ? MarshalReals<const char*>::kCalls[size_t(argc - 5)]
                        : MarshalReals<double>::kCalls[size_t(argc - 5)];
  }
  MarshalResult out;
  call(entry, numbers, texts, &out);
  *real = out.real;
  *text = out.text;
  return true;
}
