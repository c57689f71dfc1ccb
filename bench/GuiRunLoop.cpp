// The UI thread's cost per message (the UI lock, the accelerator test and the release pass around
// every dispatch), with the number of allocations a message makes when nothing is queued, and the
// registration of a large styles document at start-up.
#include "core/xml/OZXmlDocument.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"
#include "support/OZBench.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Counts allocations on every thread, hence the atomic. It is constant-initialised, so allocations
// made by static constructors before main can already add to it.
std::atomic<uint64_t> g_nAllocations{0};

// An object that a message gives up.
class OZReleased : public IDestroy
{
};

// Cycles through four kinds of style by i % 4, so 1,000 styles give 250 of each. The names carry i
// and never repeat within a document.
std::string StylesText(int arg_nStyles)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<styles>\n";
    for (int i = 0; i < arg_nStyles; ++i)
    {
        const std::string n = std::to_string(i);
        switch (i % 4)
        {
        case 0: s += "  <value name=\"*v" + n + "\" type=\"int\" val=\"" + n + "\"/>\n"; break;
        case 1:
            s += "  <para name=\"p" + n +
                 "\" fontScale=\"1.2\" fontStyle=\"b\" align=\"hc vc\" effect=\"shadowsharp\" color=\"ff203040\" "
                 "margins=\"2 2 4 4\" fontName=\"Tahoma\"/>\n";
            break;
        case 2: s += "  <anim name=\"a" + n + "\" law=\"cosine\" time=\"250\" excess=\"1.2\"/>\n"; break;
        default:
            // Here i % 4 is 3, so i - 1 is the animation written just before: s3 refers to a2,
            // which already stands above it in the text.
            s += "  <show name=\"s" + n +
                 "\" alphaoff=\"0\" alphaon=\"1\" angleoff=\"30\" transoff=\"0 -20\" scaleoff=\"0.8 0.8\" "
                 "animalpha=\"a" +
                 std::to_string(i - 1) + "\"/>\n";
            break;
        }
    }
    return s + "</styles>\n";
}

}   // namespace

// Replaces the program's global operator new to count calls; the default array form forwards here
// too. Memory comes from malloc, so both deletes below must use free.
void* operator new(size_t arg_nSize)
{
    ++g_nAllocations;
    // malloc(0) may return null, which would pass for a failure, so an empty request asks for one
    // byte.
    if (void* p = std::malloc(arg_nSize ? arg_nSize : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* arg_p) noexcept
{
    std::free(arg_p);
}

void operator delete(void* arg_p, size_t) noexcept
{
    std::free(arg_p);
}

int main()
{
    OZWinUI root;
    // Gives the accelerator test a real table of one key. WM_NULL is not a key message, so the
    // entry cannot match it.
    ACCEL accel = {FVIRTKEY, VK_F5, 100};
    HACCEL hAccel = CreateAcceleratorTableW(&accel, 1);
    MSG msg = {};
    msg.message = WM_NULL;

    // Let the queue's storage grow once, as the first messages of a session do.
    OZWinUI::ReleaseLater(new OZReleased());
    OZWinUI::HandleMessage(msg, hAccel);

    const double fNs = OZBench::Measure([&] { OZWinUI::HandleMessage(msg, hAccel); }, 10000);
    OZBench::Report("message: lock, accelerator, dispatch, empty release pass", fNs, "ns");

    // Read after the report above, so that its allocations stay out: 50,000 more over the 100,000
    // messages would show as 0.5.
    const uint64_t nBefore = g_nAllocations;
    for (int i = 0; i < 100000; ++i)
        OZWinUI::HandleMessage(msg, hAccel);
    OZBench::Report("allocations per message, nothing queued", static_cast<double>(g_nAllocations - nBefore) / 100000.0,
                    "");

    // Each round queues one object and handles one message, so the queue does not grow from round
    // to round.
    const double fQueued = OZBench::Measure(
        [&] {
            OZWinUI::ReleaseLater(new OZReleased());
            OZWinUI::HandleMessage(msg, hAccel);
        },
        10000);
    OZBench::Report("message that releases one object (allocation included)", fQueued, "ns");
    DestroyAcceleratorTable(hAccel);

    OZXmlDocument doc = OZXmlDocument::New();
    doc.Parse(StylesText(1000));
    // The document is parsed once, outside the timing. Clearing is timed with the load, so that no
    // round loads on top of the styles of the one before.
    const double fLoad = OZBench::Measure(
        [&] {
            OZSkin::Clear();
            OZSkin::LoadStyles(doc.GetRoot());
        },
        10, 2.0);
    OZBench::Report("LoadStyles of 1,000 styles (parsed document)", fLoad / 1e6, "ms");

    // The same styles read from a file first, as the application window does at start-up.
    wchar_t szTemp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, szTemp);
    // GetTempPathW ends the path with a backslash, so the name follows directly. The process id
    // keeps two runs at the same time from sharing a file.
    const OZStrW sFile = OZStrW(szTemp) + L"NorvaneBench-styles-" + std::to_wstring(GetCurrentProcessId()) + L".xml";
    const std::string sText = StylesText(1000);
    const HANDLE hFile = CreateFileW(sFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD nWritten = 0;
    WriteFile(hFile, sText.data(), static_cast<DWORD>(sText.size()), &nWritten, nullptr);
    // The file was opened with share mode 0, so it must be closed before Load can open it.
    CloseHandle(hFile);
    const double fFile = OZBench::Measure(
        [&] {
            OZXmlDocument fileDoc = OZXmlDocument::New();
            fileDoc.Load(sFile);
            OZSkin::Clear();
            OZSkin::LoadStyles(fileDoc.GetRoot());
        },
        10, 2.0);
    OZBench::Report("LoadStyles of a 1,000-style file (file read and parsed)", fFile / 1e6, "ms");
    DeleteFileW(sFile.c_str());
    // Reads back from the last load: 1 % 4 picks the para case, so the text holds a p1.
    OZBench::Keep(OZSkin::FindPara("p1")._nColor);
    return 0;
}
