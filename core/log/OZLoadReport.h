#pragma once
// What a load could not bring back, gathered for one message. While a load gathers (Begin .. End),
// the parts that fail add a line each (what, and why, as the log says it) instead of showing a box
// of their own; the loader shows the lines together once it is done. Outside a gathering Add answers
// false and the caller tells the user itself.
//
// Work a load starts that ends after it (a deck decoding its file in the background) holds the
// gathering open for its lines: End then hands nothing over, and when the last held work has
// ended the lines (those of the load and those of its late failures) go to the host, which tells
// the user once. A project of many decks whose files fail to decode so shows one message.
//
// Threads: UI thread only.
#include "core/text/OZStrW.h"

#include <cstdint>

namespace OZLoadReport {

class IHost
{
public:
    virtual ~IHost() = default;
    // The lines of a gathering whose held work ended after the gathering did (never empty). Called
    // wherever the last work let go (a deck that dies, too): the host tells the user later, from its
    // loop.
    virtual void OnLoadLost(const OZVector<OZStrW>& arg_vsLines) = 0;
};

// Null for none: then the lines of a held gathering are dropped (they are in the log).
void SetHost(IHost* arg_piHost);
IHost* GetHost();

// Starts gathering; gatherings nest, and only the outermost End hands the lines over.
void Begin();
// Ends a gathering: the lines gathered, in order, at the outermost End (empty otherwise, and empty
// while work it holds still runs: those lines go to the host later).
OZVector<OZStrW> End();
// Gathers the line: true while a gathering is open, false (nothing kept) otherwise.
bool Add(const OZStrW& arg_sLine);

// Work that will end later holds the open gathering: the ticket to Release it with, 0 outside one.
uint32_t Hold();
// The held work has ended: with the line of its failure, or an empty line for none. True when the
// ticket was taken (the line is gathered); false for ticket 0 or one no longer known, and the caller
// tells the user itself.
bool Release(uint32_t arg_nTicket, const OZStrW& arg_sLine);

}   // namespace OZLoadReport
