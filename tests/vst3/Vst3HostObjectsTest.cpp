// The objects the VST 3 host hands to a plug-in, driven as a plug-in drives them: through the
// interface pointers only.
#include "plugins/vst3/OZVst3Host.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Steinberg;

namespace {

// Adds nothing, so each answer the tests see comes from OZVst3Host itself. The tests keep it on
// the stack and go on using it after its count is back at the start value, so a release must not
// delete the host.
class TestHost : public OZVst3Host
{
};

// Only the id is filled in and all other fields stay zero, which is enough for the parameter
// changes below to find a queue by its id.
Vst::ParameterInfo Info(Vst::ParamID arg_nId)
{
    Vst::ParameterInfo sInfo{};
    sInfo.id = arg_nId;
    return sInfo;
}

}   // namespace

TEST(Vst3HostObjects, CreateInstanceAnswersOnlyMatchingPairs)
{
    TestHost host;
    Vst::IHostApplication* piHost = &host;
    // The host must both know the class and find the interface id equal to it. The FUnknown row
    // shows that equal ids alone are not enough.
    struct CASE
    {
        const char* pcid;
        const char* piid;
        tresult nExpected;
    } asCases[] = {
        {Vst::IMessage::iid, Vst::IMessage::iid, kResultOk},
        {Vst::IAttributeList::iid, Vst::IAttributeList::iid, kResultOk},
        {Vst::IMessage::iid, Vst::IAttributeList::iid, kResultFalse},
        {Vst::IAttributeList::iid, Vst::IMessage::iid, kResultFalse},
        {FUnknown::iid, FUnknown::iid, kResultFalse},
    };
    for (const CASE& rCase : asCases)
    {
        // createInstance takes TUID arrays that are not const, so the ids are copied into local
        // ones. sizeof gives the full array size here because these are arrays, not pointers.
        TUID cid, iid;
        std::memcpy(cid, rCase.pcid, sizeof(cid));
        std::memcpy(iid, rCase.piid, sizeof(iid));
        // Starts as a non-null dummy, so the null check after a refusal passes only if
        // createInstance cleared the pointer itself.
        void* pObject = reinterpret_cast<void*>(1);
        EXPECT_EQ(rCase.nExpected, piHost->createInstance(cid, iid, &pObject));
        if (rCase.nExpected != kResultOk)
        {
            EXPECT_EQ(nullptr, pObject);
            continue;
        }
        ASSERT_NE(nullptr, pObject);
        // The new object carries the caller's one reference: the first release destroys it.
        FUnknown* piObject = static_cast<FUnknown*>(pObject);
        EXPECT_EQ(2u, piObject->addRef());
        EXPECT_EQ(1u, piObject->release());
        EXPECT_EQ(0u, piObject->release());
    }
}

TEST(Vst3HostObjects, HostApplicationCountsProcessWideAndNamesTheProduct)
{
    TestHost host1, host2;
    // The count is shared by all hosts in the process, so the test measures from whatever it is
    // now instead of assuming zero.
    const uint32 nStart = OZVst3Host::RefCountGet();
    EXPECT_EQ(nStart + 1, host1.addRef());
    EXPECT_EQ(nStart + 2, host2.addRef());
    // The count goes +1, +2, +1, +0 across two different hosts. With a count per object, the
    // second addRef would not have answered nStart + 2.
    EXPECT_EQ(nStart + 1, host1.release());
    EXPECT_EQ(nStart, host2.release());

    void* pObject = nullptr;
    EXPECT_EQ(kResultOk, host1.queryInterface(Vst::IHostApplication::iid, &pObject));
    EXPECT_EQ(static_cast<Vst::IHostApplication*>(&host1), pObject);
    EXPECT_EQ(nStart + 1, OZVst3Host::RefCountGet());
    // Gives back the reference the successful queryInterface took. The refused query that follows
    // takes none, so nothing is released for it.
    host1.release();
    pObject = &host1;
    EXPECT_EQ(kResultFalse, host1.queryInterface(Vst::IMessage::iid, &pObject));
    EXPECT_EQ(nullptr, pObject);

    Vst::String128 szName;
    // Fills the name with non-zero bytes, so the comparison holds only if getName writes the
    // terminator as well as the letters.
    std::memset(szName, 0x55, sizeof(szName));
    EXPECT_EQ(kResultOk, host1.getName(szName));
    EXPECT_STREQ(L"Norvane", szName);
    // A null buffer is accepted and still answers kResultOk.
    EXPECT_EQ(kResultOk, host1.getName(nullptr));
}

TEST(Vst3HostObjects, AttributeListReplacesReadsAndBoundsItsAnswers)
{
    TestHost host;
    void* pObject = nullptr;
    TUID iid;
    std::memcpy(iid, Vst::IAttributeList::iid, sizeof(iid));
    ASSERT_EQ(kResultOk, host.createInstance(iid, iid, &pObject));
    Vst::IAttributeList* piList = static_cast<Vst::IAttributeList*>(pObject);

    // An integer then a text under one id leaves only the text.
    EXPECT_EQ(kResultOk, piList->setInt("a", 42));
    EXPECT_EQ(kResultOk, piList->setString("a", L"0123456789"));
    int64 nValue = 0;
    // The read does not fail on the type: asking a text for an integer answers kResultOk with some
    // value. The test only demands that the replaced 42 is gone.
    EXPECT_EQ(kResultOk, piList->getInt("a", nValue));
    EXPECT_NE(42, nValue);
    const void* pData = nullptr;
    uint32 nSize = 0;
    EXPECT_EQ(kResultOk, piList->getBinary("a", pData, nSize));
    // Ten characters of two bytes each make 20 bytes; the terminator is not compared.
    EXPECT_EQ(0, std::memcmp(pData, L"0123456789", 20));

    // A float read of an integer answers the integer's bytes.
    EXPECT_EQ(kResultOk, piList->setInt("i", 0x3FF0000000000000LL));
    double fValue = 0;
    EXPECT_EQ(kResultOk, piList->getFloat("i", fValue));
    EXPECT_EQ(1.0, fValue);

    // A text into a small buffer stays inside it and is always terminated.
    struct CASE
    {
        // A size in bytes, not characters. 8 bytes hold four characters, so three of the text and
        // the terminator fit; 2 bytes hold the terminator alone; 22 fit the ten characters and the
        // terminator exactly.
        uint32 nBytes;
        const wchar_t* pszExpected;
    } asCases[] = {{8, L"012"}, {2, L""}, {22, L"0123456789"}, {40, L"0123456789"}};
    for (const CASE& rCase : asCases)
    {
        TChar szBuffer[24];
        // The marker fill makes a stray write visible. The first character past the stated size is
        // at nBytes / 2, at most 20 for these cases, so the 24 characters must stay more than that
        // when a larger case is added.
        std::fill(std::begin(szBuffer), std::end(szBuffer), L'#');
        EXPECT_EQ(kResultOk, piList->getString("a", szBuffer, rCase.nBytes));
        EXPECT_STREQ(rCase.pszExpected, szBuffer) << rCase.nBytes;
        EXPECT_EQ(L'#', szBuffer[rCase.nBytes / 2]) << "written past the buffer at " << rCase.nBytes;
    }

    // Binary blocks are copied in and answered in place; unknown ids answer false.
    const unsigned char acBytes[] = {1, 2, 3, 0, 5};
    EXPECT_EQ(kResultOk, piList->setBinary("b", acBytes, sizeof(acBytes)));
    EXPECT_EQ(kResultOk, piList->getBinary("b", pData, nSize));
    EXPECT_EQ(sizeof(acBytes), nSize);
    EXPECT_EQ(0, std::memcmp(pData, acBytes, sizeof(acBytes)));
    // Preset to a wrong size, so the check shows that a failed read sets it to 0 and leaves no
    // stale length for the caller.
    nSize = 99;
    EXPECT_EQ(kResultFalse, piList->getBinary("missing", pData, nSize));
    EXPECT_EQ(0u, nSize);
    EXPECT_EQ(kResultFalse, piList->getInt("missing", nValue));
    EXPECT_EQ(kResultFalse, piList->getFloat("missing", fValue));
    TChar szBuffer[4];
    EXPECT_EQ(kResultFalse, piList->getString("missing", szBuffer, sizeof(szBuffer)));

    pObject = piList;
    EXPECT_EQ(kNoInterface, piList->queryInterface(Vst::IMessage::iid, &pObject));
    EXPECT_EQ(nullptr, pObject);
    // The answer 0 also shows that the refused queryInterface left no extra reference behind. The
    // list is gone after this, so pData must not be read any more.
    EXPECT_EQ(0u, piList->release());
}

TEST(Vst3HostObjects, MessageOwnsItsIdAndReleasesItsListWithIt)
{
    TestHost host;
    void* pObject = nullptr;
    TUID iid;
    std::memcpy(iid, Vst::IMessage::iid, sizeof(iid));
    ASSERT_EQ(kResultOk, host.createInstance(iid, iid, &pObject));
    Vst::IMessage* piMessage = static_cast<Vst::IMessage*>(pObject);
    EXPECT_EQ(nullptr, piMessage->getMessageID());
    // An array of its own, so that it can be changed after the call. The message must still say
    // "first", which a stored pointer would not.
    char szId[] = "first";
    piMessage->setMessageID(szId);
    szId[0] = 'X';
    EXPECT_STREQ("first", piMessage->getMessageID());
    piMessage->setMessageID(nullptr);
    EXPECT_EQ(nullptr, piMessage->getMessageID());

    Vst::IAttributeList* piList = piMessage->getAttributes();
    ASSERT_NE(nullptr, piList);
    // Asking again gives the same list, not a new one, and adds no reference for the caller: the
    // addRef below answers 2, not 3 or more.
    EXPECT_EQ(piList, piMessage->getAttributes());
    // The list holds only the message's reference: one more taken here, and the message's release
    // at 0 must leave exactly this one.
    EXPECT_EQ(2u, piList->addRef());
    // Raises the message's count to 2, which is why it takes two releases to reach 0. pObject is
    // the same message and needs no release of its own.
    EXPECT_EQ(kResultOk, piMessage->queryInterface(FUnknown::iid, &pObject));
    EXPECT_EQ(1u, piMessage->release());
    EXPECT_EQ(0u, piMessage->release());
    EXPECT_EQ(0u, piList->release());
}

TEST(Vst3HostObjects, EventListAndQueuesAnswerWithinTheirBounds)
{
    OZVst3Host::EVENTLIST events;
    Vst::IEventList* piEvents = &events;
    // Runs two past the 128 slots, so both the last slot and the refusals after it are covered. A
    // full list answers null and keeps its count.
    for (int i = 0; i < 130; ++i)
    {
        Vst::Event* psEvent = events.Add();
        if (i < OZVst3Host::EVENTLIST::kSlots)
            ASSERT_NE(nullptr, psEvent) << i;
        else
            EXPECT_EQ(nullptr, psEvent);
    }
    EXPECT_EQ(128, piEvents->getEventCount());
    Vst::Event sEvent{};
    EXPECT_EQ(kResultOk, piEvents->getEvent(127, sEvent));
    EXPECT_EQ(kInvalidArgument, piEvents->getEvent(128, sEvent));
    EXPECT_EQ(kInvalidArgument, piEvents->getEvent(-1, sEvent));
    // The plug-in can't add events through the interface; the list is filled through Add, which
    // the interface does not offer.
    EXPECT_EQ(kNotImplemented, piEvents->addEvent(sEvent));
    // The list lives on the stack and is not counted: addRef and release both answer a constant 1,
    // and neither may destroy it.
    EXPECT_EQ(1u, piEvents->addRef());
    EXPECT_EQ(1u, piEvents->release());
    void* pObject = &events;
    EXPECT_EQ(kNotImplemented, piEvents->queryInterface(Vst::IEventList::iid, &pObject));

    OZVst3Host::OZParamChanges changes;
    changes.Add(Info(10), 0.25);
    changes.Add(Info(20), 0.75);
    Vst::IParameterChanges* piChanges = &changes;
    EXPECT_EQ(2, piChanges->getParameterCount());
    EXPECT_EQ(nullptr, piChanges->getParameterData(2));
    EXPECT_EQ(nullptr, piChanges->getParameterData(-1));
    // The host's own Add calls leave no mark. Only a plug-in's addParameterData sets it, as the
    // next step shows.
    EXPECT_FALSE(changes.MarkTake());

    int32 nIndex = 7;
    Vst::ParamID nId = 99;
    // Id 99 is not in the list, so no queue is created and the index becomes -1, yet the attempt
    // is remembered in the mark.
    EXPECT_EQ(nullptr, piChanges->addParameterData(nId, nIndex));
    EXPECT_EQ(-1, nIndex);
    EXPECT_TRUE(changes.MarkTake());

    nId = 20;
    // For an id already present, the existing queue is returned with its position, here 1 because
    // 20 was added second.
    Vst::IParamValueQueue* piQueue = piChanges->addParameterData(nId, nIndex);
    ASSERT_EQ(piChanges->getParameterData(1), piQueue);
    EXPECT_EQ(1, nIndex);
    EXPECT_EQ(20u, piQueue->getParameterId());
    EXPECT_EQ(1, piQueue->getPointCount());
    int32 nOffset = 5;
    double fValue = 0;
    // The queue holds a single point and ignores the index asked for: 3 answers that same point at
    // offset 0.
    EXPECT_EQ(kResultOk, piQueue->getPoint(3, nOffset, fValue));
    EXPECT_EQ(0, nOffset);
    EXPECT_EQ(0.75, fValue);
    EXPECT_FALSE(changes.At(1).MarkTake());
    // A plug-in's point replaces the value instead of adding a second one, so the count stays 1
    // and the index answered is 0, whatever the offset.
    EXPECT_EQ(kResultOk, piQueue->addPoint(64, 0.5, nIndex));
    EXPECT_EQ(0, nIndex);
    EXPECT_EQ(1, piQueue->getPointCount());
    EXPECT_EQ(0.5, changes.At(1).ValueGet());
    EXPECT_TRUE(changes.At(1).MarkTake());
    // Taking the mark clears it, so one write is reported once. Marks are kept per queue: queue 0
    // was never written to and has none.
    EXPECT_FALSE(changes.At(1).MarkTake());
    EXPECT_FALSE(changes.At(0).MarkTake());
}

TEST(Vst3HostObjects, MemoryStreamGrowsAndStaysWithinBytesItDoesNotOwn)
{
    MemoryStream* pOwned = new MemoryStream();
    char acData[600];
    for (size_t i = 0; i < sizeof(acData); ++i)
        acData[i] = static_cast<char>(i);
    int32 nDone = 0;
    EXPECT_EQ(kResultOk, pOwned->write(acData, sizeof(acData), &nDone));
    EXPECT_EQ(600, nDone);
    int64 nPosition = 0;
    // The write left the position behind the last byte, so without going back to the start the
    // read would find nothing.
    EXPECT_EQ(kResultOk, pOwned->seek(0, IBStream::kIBSeekSet, &nPosition));
    char acRead[700] = {};
    // Asks for 700 bytes where 600 exist. A short read is still kResultOk, so callers must go by
    // the count.
    EXPECT_EQ(kResultOk, pOwned->read(acRead, sizeof(acRead), &nDone));
    EXPECT_EQ(600, nDone);
    EXPECT_EQ(0, std::memcmp(acRead, acData, sizeof(acData)));
    EXPECT_EQ(kInvalidArgument, pOwned->seek(-1, IBStream::kIBSeekSet, &nPosition));
    EXPECT_EQ(0u, pOwned->release());

    char acOuter[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The view covers acOuter[2] to acOuter[5], the values 3 to 6. acOuter[6] is the first byte
    // outside it.
    MemoryStream* pOver = new MemoryStream(acOuter + 2, 4);
    EXPECT_EQ(kResultOk, pOver->read(acRead, 10, &nDone));
    EXPECT_EQ(4, nDone);
    EXPECT_EQ(0, std::memcmp(acRead, acOuter + 2, 4));
    EXPECT_EQ(kResultOk, pOver->seek(2, IBStream::kIBSeekSet, &nPosition));
    // From position 2 these four bytes would land on acOuter[4] to acOuter[7] and turn the 7
    // checked below into 2. The write is refused as a whole, with no part of it done.
    EXPECT_EQ(kResultFalse, pOver->write(acData, 4, &nDone));
    EXPECT_EQ(0, nDone);
    EXPECT_EQ(7, acOuter[6]);
    EXPECT_EQ(0u, pOver->release());
}

TEST(Vst3HostObjects, MemoryStreamRefusesPositionsAndSizesPastItsLimit)
{
    // Each case: a seek, then a write of one byte. Sums that overflow or pass the limit are refused
    // and leave the stream as it was.
    struct CASE
    {
        int64 nPosition;
        int32 nMode;
        tresult nSeek;
        tresult nWrite;
    };
    // The stream holds 8 bytes and stands at 8 when the seek comes. 4088 from the end gives
    // exactly 4096, which is allowed, but a byte written there would make 4097. 4095 leaves room
    // for just one. INT64_MAX from the current position or the end would overflow, and INT64_MIN
    // gives a negative position.
    const CASE aCases[] = {
        {INT64_MAX, IBStream::kIBSeekSet, kInvalidArgument, kResultOk},
        {INT64_MAX, IBStream::kIBSeekCur, kInvalidArgument, kResultOk},
        {INT64_MAX, IBStream::kIBSeekEnd, kInvalidArgument, kResultOk},
        {INT64_MIN, IBStream::kIBSeekCur, kInvalidArgument, kResultOk},
        {4097, IBStream::kIBSeekSet, kInvalidArgument, kResultOk},
        {4096, IBStream::kIBSeekSet, kResultOk, kResultFalse},
        {4095, IBStream::kIBSeekSet, kResultOk, kResultOk},
        {4096, IBStream::kIBSeekEnd, kInvalidArgument, kResultOk},
        {4088, IBStream::kIBSeekEnd, kResultOk, kResultFalse},
    };
    for (const CASE& rCase : aCases)
    {
        SCOPED_TRACE(testing::Message() << rCase.nPosition << " from " << rCase.nMode);
        MemoryStream* pStream = new MemoryStream();
        pStream->setMaxSize(4096);
        char acBytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        ASSERT_EQ(kResultOk, pStream->write(acBytes, 8, nullptr));
        int64 nPosition = -1;
        EXPECT_EQ(rCase.nSeek, pStream->seek(rCase.nPosition, rCase.nMode, nullptr));
        int32 nWritten = -1;
        // After a refused seek the position is still 8, so this write succeeds as the ninth byte.
        // That is why those rows expect kResultOk here.
        EXPECT_EQ(rCase.nWrite, pStream->write(acBytes, 1, &nWritten));
        EXPECT_EQ(rCase.nWrite == kResultOk ? 1 : 0, nWritten);
        EXPECT_EQ(kResultOk, pStream->tell(&nPosition));
        EXPECT_LE(nPosition, 4096);
        EXPECT_LE(pStream->getSize(), 4096);
        EXPECT_EQ(0u, pStream->release());
    }

    // Without a limit of its own a stream holds at most 2 GB - 1: a write that would pass it fails.
    MemoryStream* pStream = new MemoryStream();
    // Two bytes from INT32_MAX - 1 would end one past INT32_MAX. The seek alone must not grow the
    // stream, which is why its size is still 0 after the failed write.
    EXPECT_EQ(kResultOk, pStream->seek(INT32_MAX - 1, IBStream::kIBSeekSet, nullptr));
    char acBytes[2] = {};
    EXPECT_EQ(kResultFalse, pStream->write(acBytes, 2, nullptr));
    EXPECT_EQ(0, pStream->getSize());
    EXPECT_EQ(0u, pStream->release());

    // Bytes it does not own are never written, not even within their size.
    char acOuter[4] = {1, 2, 3, 4};
    MemoryStream* pView = new MemoryStream(acOuter, 4);
    // acBytes is all zeros, so a write that got through would show as a 0 in acOuter[0].
    EXPECT_EQ(kResultFalse, pView->write(acBytes, 1, nullptr));
    EXPECT_EQ(kInvalidArgument, pView->seek(5, IBStream::kIBSeekSet, nullptr));
    EXPECT_EQ(1, acOuter[0]);
    EXPECT_EQ(0u, pView->release());
}
