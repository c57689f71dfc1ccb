#pragma once
// The device families whose source files register rows in the device factory's table. Nothing else
// may refer to such a file (a built-in device is only ever made through the factory), and the linker
// drops unreferenced files of the static library; so each family file carries an anchor, and the
// build asks the linker for OZDeviceFamilyAnchors (rack/device/OZDeviceFamilies.cpp), which refers to
// every anchor listed here. One line per family file, sorted.
//
//     // in devices/OZGain.cpp
//     OZ_DEVICE_FAMILY(Gain)
//     // here, one line each
//     X(Gain)

// Marks a family's source file (at namespace scope, once per file).
#define OZ_DEVICE_FAMILY(arg_name) extern "C" const int OZDeviceFamily_##arg_name = 1;

#define OZ_DEVICE_FAMILIES(X)                                                                                          \
    X(DX)                                                                                                              \
    X(FilterHPF)                                                                                                       \
    X(FilterLPF)                                                                                                       \
    X(Gain)                                                                                                            \
    X(Input)                                                                                                           \
    X(NoiseGate)                                                                                                       \
    X(Oscilloscope)                                                                                                    \
    X(Output)                                                                                                          \
    X(Panner)                                                                                                          \
    X(PeakMeterDevice)                                                                                                 \
    X(PhaseCorrelator)                                                                                                 \
    X(PhaseInverter)                                                                                                   \
    X(Reverb)                                                                                                          \
    X(ReWire)                                                                                                          \
    X(RMS)                                                                                                             \
    X(SpectrumAnalyzer)                                                                                                \
    X(SpectrumAnalyzerThirdOctave)                                                                                     \
    X(TapeDeck)                                                                                                        \
    X(VintageMeter)                                                                                                    \
    X(VST2)                                                                                                            \
    X(VST3)
