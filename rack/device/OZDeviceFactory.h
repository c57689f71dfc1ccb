#pragma once
// The device factory's registration table: one row per device class, each telling the factory
// (IDevice::CreateState, CreateStateFromFile, Create) and the state clone how to handle that class:
// its "type" key and state from a "device" element, the test of a state's class, the device's
// construction, the state's copy, whether it is a plug-in (whose failure to load the user is told),
// and the file extensions it makes states of (media files give tape decks).
//
// Rows are kept in their order keys' order, which is the order in which Create tests a state's class
// (a plug-in state class derived from another is tested first). The keys of the program's device
// classes stand below, in that order.
//
// How a device family adds its rows, from its own source file:
//   1. One registrar per device class, a start-up global of the family's level:
//          const OZDeviceFactory::OZRow<OZGain, OZGain::OZState> g_rowGain OZ_STARTUP(OZ_STARTUP_DEVICES)(
//              OZDeviceFactory::kOrderGain, "gain");
//      The device class has the constructor (engine, parent, const State&, events); a class that
//      differs gives the row its own functions (OZDeviceFactory::ROW) and adds it with Add.
//   2. The file is kept in every program: it carries OZ_DEVICE_FAMILY(Gain), and the line X(Gain) is
//      added to OZ_DEVICE_FAMILIES in rack/device/OZDeviceFamilies.h.
//
// UI thread (and start-up code).
#include "core/text/OZStrW.h"
#include "core/xml/OZXmlElement.h"
#include "rack/device/IDevice.h"

#include <cstdint>
#include <string>

class OZDeviceFactory
{
public:
    // Order keys, in the order Create tests the state classes.
    enum : int32_t
    {
        kOrderInput = 100,
        kOrderOutput = 200,
        kOrderVST2 = 300,
        kOrderVST3 = 400,
        kOrderReWire = 500,
        kOrderPlugin = 600,   // any other plug-in state (DirectX)
        kOrderTapeDeck = 700,
        kOrderOscilloscope = 800,
        kOrderVintageMeter = 900,
        kOrderSpectrumAnalyzer = 1000,
        kOrderSpectrumAnalyzerThirdOctave = 1100,
        kOrderRMS = 1200,
        kOrderPhaseCorrelator = 1300,
        kOrderPhaseInverter = 1400,
        kOrderNoiseGate = 1500,
        kOrderFilterLPF = 1600,
        kOrderFilterHPF = 1700,
        kOrderPanner = 1800,
        kOrderGain = 1900,
        kOrderReverb = 2000,
        kOrderPeakMeter = 2100,
        kOrderOthers = 10000,   // classes of no family above (tests)
    };

    struct ROW
    {
        int32_t nOrder = kOrderOthers;
        // The "type" key (compared exactly); null for a class no element names.
        const char* pszType = nullptr;
        IDevice::IState* (*pfnFromXml)(const OZXmlElement&) = nullptr;
        // Whether the state is of the row's class (or derived from it).
        bool (*pfnIsState)(const IDevice::IState*) = nullptr;
        IDevice::IState* (*pfnClone)(const IDevice::IState*) = nullptr;
        // The device (one reference) built from a copy of the state; its valid flag tells whether it
        // came up.
        IDevice* (*pfnCreate)(OZAudioEngine*, const IDevice::IState*, OZControl*, const IDevice::EVENTS*) = nullptr;
        // A plug-in: a device that does not come up is reported to the user with the state's path.
        uint32_t bPlugin = 0;
        OZStrW (*pfnPluginPath)(const IDevice::IState*) = nullptr;
        // Dotted extensions (".wav.mp3") whose files give a state of the row through pfnFromFile.
        OZStrW (*pfnExtensions)() = nullptr;
        IDevice::IState* (*pfnFromFile)(const OZStrW&) = nullptr;
    };

    /** Enters a row after the rows of a lower or equal order key. */
    static void Add(const ROW& arg_rRow);
    /** Takes out the rows with that order key and construction. */
    static void Remove(int32_t arg_nOrder, IDevice* (*arg_pfnCreate)(OZAudioEngine*, const IDevice::IState*, OZControl*,
                                                                     const IDevice::EVENTS*));
    static const OZVector<ROW>& Rows();
    /** The row of the "type" key; null for an unknown or empty key. */
    static const ROW* FindByType(const std::string& arg_sType);
    /** The first row, in order, whose class the state is of; null for none. */
    static const ROW* FindByState(const IDevice::IState* arg_piState);
    /** A copy of any state through its row (null for null or a state of no row). The caller owns it. */
    static IDevice::IState* CloneState(const IDevice::IState* arg_piState);

    // A registrar: the row of a device class whose constructor is (engine, parent, const State&,
    // events), taken out again when the registrar dies.
    template <class Device, class State> class OZRow
    {
    public:
        OZRow(int32_t arg_nOrder, const char* arg_pszType, uint32_t arg_bPlugin = 0,
              OZStrW (*arg_pfnPluginPath)(const IDevice::IState*) = nullptr)
            : _nOrder(arg_nOrder)
        {
            ROW row;
            row.nOrder = arg_nOrder;
            row.pszType = arg_pszType;
            if (arg_pszType)
                row.pfnFromXml = &FromXml;
            row.pfnIsState = &IsState;
            row.pfnClone = &Clone;
            row.pfnCreate = &Create;
            row.bPlugin = arg_bPlugin;
            row.pfnPluginPath = arg_pfnPluginPath;
            Add(row);
        }
        ~OZRow() { Remove(_nOrder, &Create); }
        OZRow(const OZRow&) = delete;
        OZRow& operator=(const OZRow&) = delete;

    private:
        static IDevice::IState* FromXml(const OZXmlElement& arg_rElement) { return new State(arg_rElement); }
        static bool IsState(const IDevice::IState* arg_piState) { return dynamic_cast<const State*>(arg_piState); }
        static IDevice::IState* Clone(const IDevice::IState* arg_piState)
        {
            return new State(*static_cast<const State*>(arg_piState));
        }
        static IDevice* Create(OZAudioEngine* arg_pEngine, const IDevice::IState* arg_piState, OZControl* arg_pParent,
                               const IDevice::EVENTS* arg_pEvents)
        {
            return new Device(arg_pEngine, arg_pParent, *static_cast<const State*>(arg_piState), arg_pEvents);
        }

        int32_t _nOrder;
    };
};
