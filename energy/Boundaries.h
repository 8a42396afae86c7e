// The new channel boundaries of a re-binning on the old channel axis, a
// block at a time: position k of the new axis taken to its energy by the new
// calibration and back to a position by the old one, rounded to single
// precision, with the index above it (IndexAbove).
#pragma once

#include <cstdint>

#include "energy/Conversion.h"
#include "energy/Integrate.h"
#include "spectrum/ChannelValues.h"
#include "spectrum/Float32.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// One block of boundaries: the positions, and the index above each as an
// integer and as a float.
struct TBoundaryBlock {
  float position[APPEND_BLOCK_SIZE];
  int32_t index[APPEND_BLOCK_SIZE];
  float indexAsFloat[APPEND_BLOCK_SIZE];
};

// Where the boundaries stop: past the old axis's end `oldEnd` (or at a
// position that is not a number), with indices bounded by `limit`.
struct TBoundaryBounds {
  double oldEnd;
  double limit;
};

// Fills `block` with the boundaries of positions k, k + 1, ... up to and
// including the first past the old end, at most APPEND_BLOCK_SIZE of them.
// Returns how many; `ended` tells whether the last of them is past the end.
template <typename TPosition>
int32_t FillBoundaries(const TPosition& position, double k, const TBoundaryBounds& bounds,
                       TBoundaryBlock* block, bool* ended) {
  for (int32_t j = 0; j < APPEND_BLOCK_SIZE; ++j) {
    const double next = position(k + j);
    const float to = ToFloat32(next);
    const int32_t index = IndexAbove(to, bounds.limit);
    block->position[j] = to;
    block->index[j] = index;
    block->indexAsFloat[j] = static_cast<float>(index);
    if (!(bounds.oldEnd > next)) {
      *ended = true;
      return j + 1;
    }
  }
  *ended = false;
  return APPEND_BLOCK_SIZE;
}

// The position on the old axis of position k of the new one, for any pair
// of calibrations.
class TAnyPosition {
 public:
  TAnyPosition(const TConversion& newScale, const TConversion& oldScale) : new_(newScale), old_(oldScale) {}
  double operator()(double k) const { return old_.ToChannel(new_.ToEnergy(k, 0), 0); }

 private:
  const TConversion& new_;
  const TConversion& old_;
};

// The same for a new calibration without correction and an old one that is
// a straight line, all their coefficients finite, for positions k below
// 2^17: the same stages and arithmetic, without the tests for those that do
// not apply. Energies then stay below 2^163 and quotients below 2^230, so
// the old calibration's fallback for a quotient that is not finite never
// applies and is left out too.
class TStraightPosition {
 public:
  TStraightPosition(const TConversion& newScale, const TConversion& oldScale)
      : new_(newScale), old_(oldScale) {}
  static bool Applies(const TConversion& newScale, const TConversion& oldScale) {
    return newScale.Uncorrected() && newScale.FiniteBase() && oldScale.Straight() && oldScale.FiniteBase();
  }
  double operator()(double k) const { return old_.LinearQuotient(new_.BaseEnergy(k)); }
  const TConversion& NewScale() const { return new_; }
  const TConversion& OldScale() const { return old_; }

 private:
  const TConversion& new_;
  const TConversion& old_;
};

#if defined(__SSE2__) || defined(_M_X64)
// For straight positions, two at a time in the two halves of SSE2
// registers: each operation is the same IEEE operation on each half, in the
// same order as TStraightPosition and IndexAbove take (multiplications,
// sums, the difference and the quotient in double precision, correctly
// rounded as in scalar code; the rounding to single precision; the bounds
// of the index by the same comparisons, NaN going to the limit).
template <>
inline int32_t FillBoundaries<TStraightPosition>(const TStraightPosition& position, double k,
                                                 const TBoundaryBounds& bounds, TBoundaryBlock* block,
                                                 bool* ended) {
  const TConversion& newScale = position.NewScale();
  const TConversion& oldScale = position.OldScale();
  const __m128d a2 = _mm_set1_pd(newScale.CalA2());
  const __m128d a1 = _mm_set1_pd(newScale.CalA1());
  const __m128d a0 = _mm_set1_pd(newScale.CalA0());
  const __m128d oldA0 = _mm_set1_pd(oldScale.CalA0());
  const __m128d oldDivisor = _mm_set1_pd(oldScale.Divisor());
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d two = _mm_set1_pd(2.0);
  const __m128d limit = _mm_set1_pd(bounds.limit);
  const __m128d zero = _mm_setzero_pd();
  const __m128d oldEnd = _mm_set1_pd(bounds.oldEnd);
  __m128d x = _mm_set_pd(k + 1.0, k);
  for (int32_t j = 0; j < APPEND_BLOCK_SIZE; j += 2) {
    // ((calA2 * x) * x + calA1 * x) + calA0, then (e - calA0) / k of the old.
    const __m128d energy = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(a2, x), x), _mm_mul_pd(a1, x)), a0);
    const __m128d next = _mm_div_pd(_mm_sub_pd(energy, oldA0), oldDivisor);
    const __m128 to = _mm_cvtpd_ps(next);
    // IndexAbove: (to + 1) < limit ? it : limit, then > 0 ? it : 0.
    const __m128d shifted = _mm_add_pd(_mm_cvtps_pd(to), one);
    const __m128d bounded = _mm_max_pd(_mm_min_pd(shifted, limit), zero);
    const __m128i index = _mm_cvttpd_epi32(bounded);
    _mm_storel_pi(reinterpret_cast<__m64*>(block->position + j), to);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(block->index + j), index);
    _mm_storel_pi(reinterpret_cast<__m64*>(block->indexAsFloat + j), _mm_cvtepi32_ps(index));
    // !(oldEnd > next): past the end, or not a number.
    const int past = _mm_movemask_pd(_mm_cmpngt_pd(oldEnd, next));
    if (past) {
      *ended = true;
      return j + ((past & 1) ? 1 : 2);
    }
    x = _mm_add_pd(x, two);
  }
  *ended = false;
  return APPEND_BLOCK_SIZE;
}
#endif
