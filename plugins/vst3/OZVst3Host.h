#pragma once
// The host application a VST 3 plug-in is initialised with, and the per-block objects the VST 3 host
// hands to every process call: the event list, the parameter queues and their lists. The per-block
// objects are nested here so that the VST 3 host, which derives from this class, names them as its own
// (OZAudioPluginVST3::EVENTLIST, ::OZParam, ::OZParamChanges); they live inside that host, so their
// counting methods answer 1 and destroy nothing.
//
// Threads: the host application's count is process-wide and atomic. The per-block objects are sized
// on the UI thread while no block runs; during a block the audio thread reads them and the plug-in
// writes the output list. Values and marks are atomics that the UI thread writes at any time (a value
// before its queue's mark, the queue's mark before the list's), so neither side takes a lock; what a
// block holds besides them belongs to the audio thread.
#include "vst3/Vst3Abi.h"

#include <atomic>
#include <cstdint>
#include <vector>

class OZVst3Host : public Steinberg::Vst::IHostApplication
{
public:
    /** FUnknown and IHostApplication add a reference and answer the host application; any other id
        gives null and kResultFalse. */
    Steinberg::tresult queryInterface(const Steinberg::TUID arg_iid, void** arg_ppObject) override;
    /** Both change one process-wide counter and answer its new value; the host application is never
        destroyed through them. */
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;
    /** "Norvane" with its terminating zero; a null buffer gets nothing. */
    Steinberg::tresult getName(Steinberg::Vst::String128 arg_szName) override;
    /** A new message or attribute list (when class and interface id both name it), holding one
        reference for the caller; any other pair gives null and kResultFalse. */
    Steinberg::tresult createInstance(Steinberg::TUID arg_cid, Steinberg::TUID arg_iid, void** arg_ppObject) override;

    /** The process-wide count the counting methods share. */
    static Steinberg::uint32 RefCountGet();

    /** The MIDI events of one block: 128 slots and the number in use. */
    class EVENTLIST : public Steinberg::Vst::IEventList
    {
    public:
        static constexpr Steinberg::int32 kSlots = 128;

        EVENTLIST();

        Steinberg::tresult queryInterface(const Steinberg::TUID, void** arg_ppObject) override;
        Steinberg::uint32 addRef() override { return 1; }
        Steinberg::uint32 release() override { return 1; }
        Steinberg::int32 getEventCount() override { return _nCount; }
        /** Copies slot arg_nIndex; kInvalidArgument outside the slots. */
        Steinberg::tresult getEvent(Steinberg::int32 arg_nIndex, Steinberg::Vst::Event& arg_rsEvent) override;
        /** The plug-in sends no events back through this list. */
        Steinberg::tresult addEvent(Steinberg::Vst::Event&) override { return Steinberg::kNotImplemented; }

        /** Audio thread: the count is reset, then slots are filled one by one (Add answers null when
            all slots are in use). */
        void Clear() { _nCount = 0; }
        Steinberg::Vst::Event* Add();

    private:
        std::vector<Steinberg::Vst::Event> _vsSlots;
        Steinberg::int32 _nCount = 0;
    };

    class OZParamChanges;

    /** A value a block's MIDI controller sets at a frame of the block: the queue it goes into, the
        frame and the value. */
    struct POINT
    {
        Steinberg::int32 nQueue;
        Steinberg::int32 nOffset;
        double fValue;
    };

    /** One parameter's queue. Outside a block, and in the list the plug-in writes back, it holds one
        point: the current value at offset 0. In a block of the list going to the plug-in it holds what
        changed for that block: the value set from the UI thread (offset 0) when that changed, then the
        points the block's MIDI controllers made, in frame order. */
    class OZParam : public Steinberg::Vst::IParamValueQueue
    {
    public:
        OZParam(const Steinberg::Vst::ParameterInfo& arg_rsInfo, double arg_fValue);
        OZParam(const OZParam& arg_rOther);
        OZParam& operator=(const OZParam&) = delete;

        Steinberg::tresult queryInterface(const Steinberg::TUID, void** arg_ppObject) override;
        Steinberg::uint32 addRef() override { return 1; }
        Steinberg::uint32 release() override { return 1; }
        Steinberg::Vst::ParamID getParameterId() override { return _nId; }
        Steinberg::int32 getPointCount() override { return _nBlockPoints < 0 ? 1 : _nBlockPoints; }
        /** Outside a block offset 0 and the current value, for any index; in a block the point at that
            index, kInvalidArgument beyond them. */
        Steinberg::tresult getPoint(Steinberg::int32 arg_nIndex, Steinberg::int32& arg_rnSampleOffset,
                                    Steinberg::Vst::ParamValue& arg_rfValue) override;
        /** The value becomes the current one and the queue is marked; index 0. */
        Steinberg::tresult addPoint(Steinberg::int32, Steinberg::Vst::ParamValue arg_fValue,
                                    Steinberg::int32& arg_rnIndex) override;

        Steinberg::Vst::ParamID Id() const { return _nId; }
        Steinberg::int32 Flags() const { return _nFlags; }
        double ValueGet() const { return _fValue.load(std::memory_order_relaxed); }
        void ValueSet(double arg_fValue) { _fValue.store(arg_fValue, std::memory_order_relaxed); }
        /** Clears the mark and answers whether it was set. */
        bool MarkTake() { return _bChanged.exchange(0, std::memory_order_acq_rel) != 0; }
        /** Clears the mark of a value a MIDI controller set and answers whether it was set. */
        bool EchoTake() { return _bEcho.exchange(0, std::memory_order_acq_rel) != 0; }
        /** The index among the parameters offered to the user, or -1. */
        Steinberg::int32 OfferedGet() const { return _nOffered; }
        void OfferedSet(Steinberg::int32 arg_nIndex) { _nOffered = arg_nIndex; }

    private:
        friend class OZParamChanges;

        Steinberg::Vst::ParamID _nId;
        Steinberg::int32 _nFlags;
        std::atomic<double> _fValue;
        std::atomic<uint32_t> _bChanged{0};   // a value waits for the plug-in, or one came from it
        std::atomic<uint32_t> _bEcho{0};      // a MIDI controller set the value: the controller is told
        Steinberg::int32 _nOffered = -1;
        // The block under way (audio thread), kept small: a plug-in may have tens of thousands of
        // queues. -1 outside a block, else the number of points.
        int16_t _nBlockPoints = -1;
        uint16_t _bBlockValue = 0;   // point 0 is the value set from the UI thread
        double _fBlockValue = 0.0;
        const POINT* _psFirst = nullptr;   // the queue's first MIDI point in the list's points
    };

    /** A list of parameter queues: the parameters going in, the read-only ones coming back. The list
        going in hands the plug-in only the queues that changed for the block under way; the list
        coming back shows every queue. */
    class OZParamChanges : public Steinberg::Vst::IParameterChanges
    {
    public:
        /** Points of MIDI controllers one block holds at most: one per MIDI event the block passes. */
        static constexpr Steinberg::int32 kPointSlots = EVENTLIST::kSlots;

        /** arg_bChangedOnly: the list going in, which shows only the queues of the block under way. */
        explicit OZParamChanges(bool arg_bChangedOnly = false) : _bChangedOnly(arg_bChangedOnly) {}

        Steinberg::tresult queryInterface(const Steinberg::TUID, void** arg_ppObject) override;
        Steinberg::uint32 addRef() override { return 1; }
        Steinberg::uint32 release() override { return 1; }
        Steinberg::int32 getParameterCount() override;
        /** The queue at arg_nIndex, null outside the list. */
        Steinberg::Vst::IParamValueQueue* getParameterData(Steinberg::int32 arg_nIndex) override;
        /** Marks the list and answers the queue of that id with its index; null and -1 for an id the
            list does not hold, and always on the list going in, to which the plug-in adds nothing. */
        Steinberg::Vst::IParamValueQueue* addParameterData(const Steinberg::Vst::ParamID& arg_rnId,
                                                           Steinberg::int32& arg_rnIndex) override;

        /** UI thread, while no block runs: queues are added, then Prepare sizes what blocks use. */
        void Reserve(size_t arg_nCount) { _vQueues.reserve(arg_nCount); }
        void Add(const Steinberg::Vst::ParameterInfo& arg_rsInfo, double arg_fValue);
        void Prepare();
        void Clear();

        size_t Count() const { return _vQueues.size(); }
        OZParam& At(size_t arg_nIndex) { return _vQueues[arg_nIndex]; }
        /** The index of the queue of that id, or -1. */
        Steinberg::int32 Find(Steinberg::Vst::ParamID arg_nId) const;
        /** Clears the list's mark and answers whether it was set. */
        bool MarkTake() { return _bChanged.exchange(0, std::memory_order_acq_rel) != 0; }
        /** Clears the list's mark of values MIDI controllers set and answers whether it was set. */
        bool EchoTake() { return _bEcho.exchange(0, std::memory_order_acq_rel) != 0; }

        /** Any thread: the queue takes the value, which goes to the plug-in with the next block. */
        void ValueSend(size_t arg_nIndex, double arg_fValue);
        /** Whether a value waits for the plug-in. */
        bool Pending() const { return _bChanged.load(std::memory_order_acquire) != 0; }
        /** UI thread, while no block runs: values waiting for the plug-in are dropped. */
        void PendingDrop();

        // The block under way, audio thread, allocation free. PendingTake (once per host block) puts
        // the waiting values into it, PointAdd the MIDI controllers' values, PointsSettle orders them
        // before the plug-in's process call and BlockEnd empties the block after it.
        void PendingTake();
        /** False when the points are all in use. The value becomes the queue's current one and is
            marked for the controller. */
        bool PointAdd(Steinberg::int32 arg_nQueue, Steinberg::int32 arg_nOffset, double arg_fValue);
        void PointsSettle();
        void BlockEnd();

    private:
        void _Activate(OZParam& arg_rQueue, Steinberg::int32 arg_nIndex);

        std::vector<OZParam> _vQueues;
        std::vector<Steinberg::int32> _vnActive;   // the queues of the block under way
        std::vector<POINT> _vsPoints;              // kPointSlots points of MIDI controllers
        Steinberg::int32 _nActive = 0;
        Steinberg::int32 _nPoints = 0;
        std::atomic<uint32_t> _bChanged{0};
        std::atomic<uint32_t> _bEcho{0};
        bool _bChangedOnly;
    };

protected:
    OZVst3Host() = default;
    ~OZVst3Host() = default;
};
