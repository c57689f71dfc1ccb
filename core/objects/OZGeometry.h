/*
 * Holds plain integer records whose fields are public and can be compared for equality field by
 * field. Only the rectangle derives anything: its constructor works out the far edges once from
 * position and extent. After that nothing keeps the six numbers in step, and no constructor checks
 * or clamps its arguments.
 */
#pragma once
// Small value records passed around by every subsystem: points, sizes, rectangles.
#include <cstdint>

class OZPoint
{
public:
    OZPoint() = default;
    OZPoint(int32_t arg_nX, int32_t arg_nY) : x(arg_nX), y(arg_nY) {}
    int32_t GetX() const { return x; }
    int32_t GetY() const { return y; }
    bool operator==(const OZPoint& arg_r) const { return x == arg_r.x && y == arg_r.y; }
    bool operator!=(const OZPoint& arg_r) const { return !(*this == arg_r); }

    int32_t x = 0;
    int32_t y = 0;
};

class OZSize
{
public:
    OZSize() = default;
    OZSize(int32_t arg_nWidth, int32_t arg_nHeight) : width(arg_nWidth), height(arg_nHeight) {}
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    bool operator==(const OZSize& arg_r) const { return width == arg_r.width && height == arg_r.height; }
    bool operator!=(const OZSize& arg_r) const { return !(*this == arg_r); }

    int32_t width = 0;
    int32_t height = 0;
};

// Six integers: right = left + width - 1 and bottom = top + height - 1 (inclusive edges).
class OZRect
{
public:
    // Gives the same values as OZRect(0, 0, 0, 0): an empty rectangle has its right edge one below
    // its left.
    OZRect() = default;
    // With left 10 and width 5 the columns are 10 to 14, so right is 14, not 15.
    OZRect(int32_t arg_nLeft, int32_t arg_nTop, int32_t arg_nWidth, int32_t arg_nHeight)
        : left(arg_nLeft),
          top(arg_nTop),
          right(arg_nLeft + arg_nWidth - 1),
          bottom(arg_nTop + arg_nHeight - 1),
          width(arg_nWidth),
          height(arg_nHeight)
    {
    }
    int32_t GetLeft() const { return left; }
    int32_t GetTop() const { return top; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    int32_t GetRight() const { return right; }
    int32_t GetBottom() const { return bottom; }
    bool operator==(const OZRect& arg_r) const
    {
        // The derived edges count too, so a rectangle whose right was edited by hand differs from
        // a freshly built one.
        return left == arg_r.left && top == arg_r.top && width == arg_r.width && height == arg_r.height &&
               right == arg_r.right && bottom == arg_r.bottom;
    }
    bool operator!=(const OZRect& arg_r) const { return !(*this == arg_r); }

    // Code that changes left or width directly must also set right, and likewise bottom for top or
    // height.
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = -1;
    int32_t bottom = -1;
    int32_t width = 0;
    int32_t height = 0;
};

// A record holding one 32-bit value.
class OZValue32
{
public:
    OZValue32() = default;
    explicit OZValue32(uint32_t arg_nValue) : value(arg_nValue) {}
    uint32_t value = 0;
};
