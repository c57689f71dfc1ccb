// Skin numbers that would build millions of controls or turn into undefined conversions are kept
// within their bounds, and each such value is logged: the seven-segment display's "digits", the drag
// "sense" of track bars and knobs, and the ruler's "tickLength_01".
#include "controls/ReadoutTestSupport.h"
#include "gui/controls/OZRuler.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Builds one control from each skin element in a table and checks the number it kept and whether
// it logged the value. Each row pairs an element with a reader that fetches the number back from
// the finished control. The log is opened before the control is built, because the bounds are
// applied while the skin is read. Every control is painted at the end, so a kept number also goes
// through drawing.
struct BOUNDCASE
{
    const char* pszElement;
    // The reader gets the base type and casts down without a null check, so it must match the
    // element in the same row.
    std::function<float(OZControl*)> fnValue;   // the number the control kept
    float fKept;
    bool bLogged;
    // Compared only in rows that expect a log entry.
    const wchar_t* pszSource;
};

float Cells(OZControl* arg_p)
{
    return static_cast<float>(dynamic_cast<OZSSEG*>(arg_p)->GetCellCount());
}
float TrackSense(OZControl* arg_p)
{
    return dynamic_cast<OZTrackBar*>(arg_p)->GetSense();
}
float WheelSense(OZControl* arg_p)
{
    return dynamic_cast<OZWheel*>(arg_p)->GetSense();
}
float TickLength(OZControl* arg_p)
{
    return dynamic_cast<OZRuler*>(arg_p)->GetTickLength();
}

TEST(SkinBounds, OutOfBoundsNumbersAreCutAndLogged)
{
    // Rows cover values inside the bounds, on them and beyond them. Sixteen digits pass unlogged
    // while 5000 is cut to 16 and logged. A negative digit count becomes 0 without an entry,
    // whereas a negative tick length becomes 0 with one. Sense is cut on both sides, so -700 is
    // kept as -100.
    const BOUNDCASE aCases[] = {
        {R"(<sseg rect="0 0 96 24" digits="6"/>)", &Cells, 6.0f, false, L"OZSSEG::OZSSEG"},
        {R"(<sseg rect="0 0 96 24" digits="16"/>)", &Cells, 16.0f, false, L"OZSSEG::OZSSEG"},
        {R"(<sseg rect="0 0 96 24" digits="5000"/>)", &Cells, 16.0f, true, L"OZSSEG::OZSSEG"},
        {R"(<sseg rect="0 0 96 24" digits="2147483647"/>)", &Cells, 16.0f, true, L"OZSSEG::OZSSEG"},
        {R"(<sseg rect="0 0 96 24" digits="-5"/>)", &Cells, 0.0f, false, L"OZSSEG::OZSSEG"},
        {R"(<track rect="0 0 200 20" sense="2.5"/>)", &TrackSense, 2.5f, false, L"OZTrackBar::ReadSkin"},
        {R"(<track rect="0 0 200 20" sense="-3"/>)", &TrackSense, -3.0f, false, L"OZTrackBar::ReadSkin"},
        {R"(<track rect="0 0 200 20" sense="1e30"/>)", &TrackSense, 100.0f, true, L"OZTrackBar::ReadSkin"},
        {R"(<track rect="0 0 200 20" sense="-1e30"/>)", &TrackSense, -100.0f, true, L"OZTrackBar::ReadSkin"},
        {R"(<wheel rect="0 0 40 40" sense="0.5"/>)", &WheelSense, 0.5f, false, L"OZWheel::ReadSkin"},
        {R"(<wheel rect="0 0 40 40" sense="1e39"/>)", &WheelSense, 100.0f, true, L"OZWheel::ReadSkin"},
        {R"(<wheel rect="0 0 40 40" sense="-700"/>)", &WheelSense, -100.0f, true, L"OZWheel::ReadSkin"},
        {R"(<ruler rect="0 0 26 160" tickLength_01="0.5"/>)", &TickLength, 0.5f, false, L"OZRuler::ReadSkin"},
        {R"(<ruler rect="0 0 26 160" tickLength_01="3e9"/>)", &TickLength, 1.0f, true, L"OZRuler::ReadSkin"},
        {R"(<ruler rect="0 0 26 160" tickLength_01="-2"/>)", &TickLength, 0.0f, true, L"OZRuler::ReadSkin"},
    };
    for (const BOUNDCASE& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszElement);
        // Must exist before the control does, or entries written during construction would be
        // missed.
        OZTestLog log(L"NorvaneTest-controls", L"SkinBounds");
        GuiTest::BUILT<OZControl> built(rCase.pszElement);
        ASSERT_NE(built.p, nullptr);
        // Exact comparison works here because the kept values, such as 2.5 and 0.5, have exact
        // float forms.
        EXPECT_EQ(rCase.fnValue(built.p), rCase.fKept);
        EXPECT_EQ(log.Entries(), rCase.bLogged ? 1u : 0u);
        if (rCase.bLogged)
        {
            // Together with the total of one above, this ties the sole entry to the class that
            // read the attribute.
            EXPECT_EQ(log.CountRaw(rCase.pszSource), 1u);
        }
        // A ruler draws its ticks without undefined conversions.
        built.Paint(0, "DrawLines");
    }
}

}   // namespace
