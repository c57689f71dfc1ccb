#pragma once
// The host application a VST 3 plug-in is initialised with, and the per-block objects the VST 3 host
// hands to every process call: the event list, the parameter queues and their lists. The per-block
// objects are nested here so that the VST 3 host, which derives from this class, names them as its own
// (OZAudioPluginVST3::EVENTLIST, ::OZParam, ::OZParamChanges); they live inside that host, so their
// counting methods answer 1 and destroy nothing.
//
// Threads: the host application's count is process-wide and atomic. The per-block objects are sized
// on the UI thread while no block runs; during a block the audio thread reads them and the plug-in
// writes the output list, and between blocks the UI thread writes values. Values and marks are atomics,
// so neither side takes a lock.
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

    /** One parameter's queue: always one point, the current value at offset 0. */
    class OZParam : public Steinberg::Vst::IParamValueQueue
    {
    public:
        OZParam(const Steinberg::Vst::ParameterInfo& arg_rsInfo, double arg_fValue);
        OZParam(const OZParam& arg_rOther);
        OZParam& operator=(const OZParam&) = delete;

        Steinberg::tresult queryInterface(const Steinberg::TUID, void** arg_ppObject) override;
        Steinberg::uint32 addRef() override { return 1; }
        Steinberg::uint32 release() override { return 1; }
        Steinberg::Vst::ParamID getParameterId() override { return _sInfo.id; }
        Steinberg::int32 getPointCount() override { return 1; }
        /** Offset 0 and the current value, for any index. */
        Steinberg::tresult getPoint(Steinberg::int32, Steinberg::int32& arg_rnSampleOffset,
                                    Steinberg::Vst::ParamValue& arg_rfValue) override;
        /** The value becomes the current one and the queue is marked; index 0. */
        Steinberg::tresult addPoint(Steinberg::int32, Steinberg::Vst::ParamValue arg_fValue,
                                    Steinberg::int32& arg_rnIndex) override;

        const Steinberg::Vst::ParameterInfo& Info() const { return _sInfo; }
        double ValueGet() const { return _fValue.load(std::memory_order_relaxed); }
        void ValueSet(double arg_fValue) { _fValue.store(arg_fValue, std::memory_order_relaxed); }
        /** Clears the mark and answers whether it was set. */
        bool MarkTake() { return _bChanged.exchange(0, std::memory_order_acq_rel) != 0; }

    private:
        Steinberg::Vst::ParameterInfo _sInfo;
        std::atomic<double> _fValue;
        std::atomic<uint32_t> _bChanged{0};
    };

    /** A list of parameter queues: the automatable parameters going in, the read-only ones coming
        back. Every queue is passed with every block, changed or not. */
    class OZParamChanges : public Steinberg::Vst::IParameterChanges
    {
    public:
        Steinberg::tresult queryInterface(const Steinberg::TUID, void** arg_ppObject) override;
        Steinberg::uint32 addRef() override { return 1; }
        Steinberg::uint32 release() override { return 1; }
        Steinberg::int32 getParameterCount() override { return static_cast<Steinberg::int32>(_vQueues.size()); }
        /** The queue at arg_nIndex, null outside the list. */
        Steinberg::Vst::IParamValueQueue* getParameterData(Steinberg::int32 arg_nIndex) override;
        /** Marks the list and answers the queue of that id with its index; null and -1 for an id the
            list does not hold. */
        Steinberg::Vst::IParamValueQueue* addParameterData(const Steinberg::Vst::ParamID& arg_rnId,
                                                           Steinberg::int32& arg_rnIndex) override;

        /** UI thread, while no block runs. */
        void Add(const Steinberg::Vst::ParameterInfo& arg_rsInfo, double arg_fValue);
        void Clear() { _vQueues.clear(); }

        size_t Count() const { return _vQueues.size(); }
        OZParam& At(size_t arg_nIndex) { return _vQueues[arg_nIndex]; }
        /** The index of the queue of that id, or -1. */
        Steinberg::int32 Find(Steinberg::Vst::ParamID arg_nId) const;
        /** Clears the list's mark and answers whether it was set. */
        bool MarkTake() { return _bChanged.exchange(0, std::memory_order_acq_rel) != 0; }

    private:
        std::vector<OZParam> _vQueues;
        std::atomic<uint32_t> _bChanged{0};
    };

protected:
    OZVst3Host() = default;
    ~OZVst3Host() = default;
};
