/*
 * Checks that drag-and-drop data keeps its own copy of the payload, and that a cast to the exact
 * template instance tells payload classes apart.
 */
#include "core/objects/OZDragDropData.h"
#include "core/files/OZFS.h"

#include <gtest/gtest.h>

namespace {

TEST(DragDropData, PayloadIsACopyFoundByItsClass)
{
    FS::FILES vFiles = {L"C:\\a.wav", L"C:\\b.nxd"};
    OZAutoInterface<IDragDropData> piData(new OZDragDropData<const FS::FILES>(vFiles));
    piData->Release();   // the smart pointer holds the only reference now
    // Emptying the source proves the copy: both paths must still be there.
    vFiles.clear();

    auto* pFiles = dynamic_cast<OZDragDropData<const FS::FILES>*>(piData.PObject());
    ASSERT_NE(pFiles, nullptr);
    ASSERT_EQ(pFiles->GetData().size(), 2u);
    EXPECT_EQ(pFiles->GetData()[1], OZStrW(L"C:\\b.nxd"));

    // Another payload class is told apart.
    EXPECT_EQ(dynamic_cast<OZDragDropData<int*>*>(piData.PObject()), nullptr);
    EXPECT_FALSE((OZAutoInterface<OZDragDropData<OZVector<const int*>>>::Cast(piData).IsValid()));
}

}   // namespace
