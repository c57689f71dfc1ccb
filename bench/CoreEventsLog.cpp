// Event-list firing with a few to many listeners (a dynamic cast per listener on valued events),
// and the cost of one log entry (what a burst of failures costs the thread that logs them).
#include "core/objects/OZEventList.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "core/objects/OZMethod.h"
#include "core/system/OZSettingsStore.h"

#include "support/OZBench.h"

#include <cstdio>

namespace {

// Listener with as little work as possible, so that the figures show the cost of firing rather
// than that of the handler.
class OZSink
{
public:
    void OnPlain() { ++nCalls; }
    void OnValue(float arg_f) { fSum += arg_f; }
    uint64_t nCalls = 0;
    float fSum = 0.0f;
};

void BenchFiring(size_t arg_nListeners)
{
    // Created at full size and before the lists: Connect is given the address of each element, so
    // the vector must not grow afterwards, and it is destroyed only after both lists.
    OZVector<OZSink> vSinks(arg_nListeners);
    OZEventList plain;
    OZEventList valued;
    for (OZSink& rSink : vSinks)
    {
        OZMethod<OZSink>::Connect(plain, &rSink, &OZSink::OnPlain);
        OZMethodValue1<OZSink, float>::Connect(valued, &rSink, &OZSink::OnValue);
    }
    char szName[96];
    std::snprintf(szName, sizeof(szName), "OZEventList::Fire, %zu listeners (per listener)", arg_nListeners);
    // Divided by the listener count: 5120 ns for one Fire with 256 listeners is reported as 20 ns.
    OZBench::Report(szName, OZBench::Measure([&] { plain.Fire(); }, 200) / static_cast<double>(arg_nListeners), "ns");
    std::snprintf(szName, sizeof(szName), "OZEventList::Fire<float>, %zu listeners (per listener)", arg_nListeners);
    OZBench::Report(
        szName, OZBench::Measure([&] { valued.Fire<float>(1.0f); }, 200) / static_cast<double>(arg_nListeners), "ns");
}

}   // namespace

int main()
{
    for (size_t n : {1u, 16u, 256u})
        BenchFiring(n);

    OZSettingsStore::Init(L"NorvaneBench", L"Log");
    OZLog::Open(0);
    OZBench::Report(
        "OZLog::Write, one short entry",
        OZBench::Measure([] { OZLog::Write(0, L"Can't open the file", L"OZBench::Main", 42, OZLog::kError); }), "ns");
    OZLog::Close();
    const OZStrW sFolder = OZLog::GetFolder();
    // The files go first, because RemoveDirectoryW removes only an empty directory.
    DeleteFileW((sFolder + L"ErrorLog.html").c_str());
    DeleteFileW((sFolder + L"prevErrorLog.html").c_str());
    RemoveDirectoryW(sFolder.c_str());
    // Cutting the last character drops the trailing separator, so GetFolder yields the parent
    // folder instead of the log folder itself. A parent that still holds something else stays.
    RemoveDirectoryW(OZFileSystem::GetFolder(sFolder.substr(0, sFolder.size() - 1)).c_str());
    return 0;
}
