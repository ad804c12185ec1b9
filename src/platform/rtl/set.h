// Sets of enumeration values over an unsigned integer: bit i stands for ordinal i, so a set can be stored and
// compared as a number (Raw/FromRaw). Ordinals outside the integer's width are never members: including one does
// nothing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace ht {

template <typename E, typename Bits = uint64_t>
class TSet {
  static_assert(std::is_unsigned_v<Bits>, "a set is stored in an unsigned integer");

 public:
  using Element = E;
  using RawType = Bits;
  static constexpr int Capacity = sizeof(Bits) * 8;

  constexpr TSet() noexcept = default;
  constexpr TSet(std::initializer_list<E> items) noexcept {
    for (E e : items) FBits |= Bit(e);
  }
  static constexpr TSet FromRaw(Bits raw) noexcept {
    TSet s;
    s.FBits = raw;
    return s;
  }
  constexpr Bits Raw() const noexcept { return FBits; }

  constexpr bool Contains(E e) const noexcept { return (FBits & Bit(e)) != 0; }
  constexpr TSet& Include(E e) noexcept {
    FBits |= Bit(e);
    return *this;
  }
  constexpr TSet& Exclude(E e) noexcept {
    FBits &= ~Bit(e);
    return *this;
  }
  constexpr bool Empty() const noexcept { return FBits == 0; }
  constexpr int Count() const noexcept {
    int n = 0;
    for (Bits b = FBits; b; b &= b - 1) ++n;
    return n;
  }
  // Every member of this set is in other.
  constexpr bool SubsetOf(TSet other) const noexcept { return (FBits & ~other.FBits) == 0; }

  friend constexpr TSet operator+(TSet a, TSet b) noexcept { return FromRaw(a.FBits | b.FBits); }
  friend constexpr TSet operator-(TSet a, TSet b) noexcept { return FromRaw(a.FBits & ~b.FBits); }
  friend constexpr TSet operator*(TSet a, TSet b) noexcept { return FromRaw(a.FBits & b.FBits); }
  friend constexpr TSet operator+(TSet a, E e) noexcept { return a.Include(e); }
  friend constexpr TSet operator-(TSet a, E e) noexcept { return a.Exclude(e); }
  constexpr TSet& operator+=(TSet b) noexcept {
    FBits |= b.FBits;
    return *this;
  }
  constexpr TSet& operator-=(TSet b) noexcept {
    FBits &= ~b.FBits;
    return *this;
  }
  constexpr TSet& operator*=(TSet b) noexcept {
    FBits &= b.FBits;
    return *this;
  }
  friend constexpr bool operator==(TSet a, TSet b) noexcept { return a.FBits == b.FBits; }

 private:
  static constexpr Bits Bit(E e) noexcept {
    auto i = static_cast<long long>(e);
    return (i >= 0 && i < Capacity) ? static_cast<Bits>(Bits(1) << i) : Bits(0);
  }
  Bits FBits = 0;
};

}  // namespace ht
