#pragma once
// The mixer: owner of the 32 channel strips, their exclusive solo, and the pass loop through which
// the product's audio callback runs every channel once per buffer in an order that respects the
// sends between channels.
//
// Threads: Process runs on the audio thread; everything else on the UI thread. The channel list is
// sized for 32 channels before any is made and grows only by publishing its count, so the audio
// thread never sees it reallocate; the mixer's teardown takes the channels from the audio thread
// (count 0 inside the audio layer's Lock) before deleting them.
#include "audio/OZAudioEngine.h"
#include "core/objects/OZInterface.h"

#include <atomic>
#include <cstdint>

class OZChannel;
class OZControl;
class OZXmlElement;

class OZMixer
{
public:
    // The channel count; a send names an index below it.
    static constexpr uint32_t kChannels = 32;

    /** Registers the global handler "solo" (switch value, the channel as user value), which the
        strips' and output modules' solo switches call. */
    explicit OZMixer(OZAudioEngine* arg_pEngine);
    /** Takes the channels from the audio thread, deletes them, and unregisters "solo". */
    ~OZMixer();
    OZMixer(const OZMixer&) = delete;
    OZMixer& operator=(const OZMixer&) = delete;

    /** Makes the 32 channels, index 0 to 31, their strips from the mixer skin's "channelstyle"
        element as children of the strip holder. Only once. */
    void BuildChannels(const OZXmlElement& arg_rStripStyle, OZControl* arg_pParent);

    /** [audio thread] Runs every channel once for this buffer. Each pass offers every channel not
        yet run to OZChannel::Process, in index order, so a channel runs in the pass after the last
        of its senders; the passes repeat until all have run. A pass in which no channel runs ends
        the loop (only sends that form a cycle can cause it), and the channels still waiting run
        then, in index order, without the sends they miss. */
    void Process(WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                 const OZAudioEngine::TIMEINFO& arg_rTime);

    /** Exclusive solo: the channel's solo is the value and every other channel's solo goes off;
        while the value is on, every other channel's output module is silenced (its sends keep
        flowing). The switch changes it makes come back here and are ignored. */
    void Solo(int arg_nValue, OZChannel* arg_pChannel);

    /** [any thread] The channel of the index; null outside the channels made. */
    OZChannel* GetChannel(uint32_t arg_nIndex) const
    {
        return arg_nIndex < _nChannels.load(std::memory_order_acquire) ? _vpChannels[arg_nIndex] : nullptr;
    }
    uint32_t GetChannelCount() const { return _nChannels.load(std::memory_order_acquire); }
    OZAudioEngine* GetEngine() const { return _pEngine; }

private:
    OZVector<OZChannel*> _vpChannels;   // owned; capacity for every channel from construction
    std::atomic<uint32_t> _nChannels{0};
    OZAudioEngine* _pEngine;
    OZAutoInterface<IEvent> _piSolo;   // the handler registered as "solo"

    // Set while a solo pass runs (process-wide, as the strips' handler is).
    static uint32_t s_bSoloRunning;
};
