#pragma once
// Where the palette and the message box reach the application shell: the program's modal phase (a
// backdrop over the main window while a dialog runs) and the paths of the skin files registered by
// number. The shell installs its host; until then the phase lays a plain backdrop over the main
// form set here (none without one), and a skin file that nobody registered is taken from the
// default skin beside the program.
//
// UI thread only.
#include "core/text/OZStrW.h"

#include <cstdint>

class OZForm;

class OZModalPhase
{
public:
    class IHost
    {
    public:
        virtual ~IHost() = default;
        // Starts the modal phase; answers the form that dialogs use as their layer (may be null).
        virtual OZForm* ModalBegin() = 0;
        virtual void ModalEnd() = 0;
    };

    // Skin file numbers of the dialogs here.
    enum : uint32_t
    {
        kFileColor = 4,
        kFileMessageBox = 10,
    };

    // Null puts the default back. The host is not counted: it unsets itself before it dies.
    static void SetHost(IHost* arg_piHost) { _spiHost = arg_piHost; }
    static IHost* GetHost() { return _spiHost; }
    // The form the default phase covers (not counted; null for none).
    static void SetMainForm(OZForm* arg_pForm) { _spMainForm = arg_pForm; }

    // The host's phase; by default a new backdrop over the whole main form, or null without one.
    static OZForm* Begin();
    // Ends the phase begun last: by default its backdrop leaves the main form and dies.
    static void End();
    // The path registered under the number in the settings store; else, for the dialogs' own
    // files, the default skin's file under the program's base folder; else empty.
    static OZStrW SkinPath(uint32_t arg_nNumber);

private:
    static IHost* _spiHost;
    static OZForm* _spMainForm;
    static OZVector<OZForm*> _svpBackdrops;   // the default phases running, innermost last
};
