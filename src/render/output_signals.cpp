// The clean-up of output files when a signal ends the process: the temporary names it removes first.
#include "render/output_signals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Temporary names to remove if a signal ends the process: only what a signal handler may touch.
constexpr int MaxPendingFiles = 8;
std::atomic<const char*> PendingNames[MaxPendingFiles];

// Every signal whose default action ends the process and that a handler can catch, but SIGXFSZ, which
// is ignored so that a file-size limit shows as a failed write. The real-time signals are added at run
// time: their range is not a constant.
constexpr int FixedCleanupSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                       SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
#ifdef SIGSTKFLT
                                       SIGSTKFLT,
#endif
                                       SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
// Signals the processor raises at a faulting instruction: returning from the handler runs it again.
constexpr int FaultSignals[] = {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV};

// What each signal did before the clean-up took it over, restored before the signal is passed on.
struct sigaction PreviousAction[NSIG];

bool IsFault(int signal) {
    for (int fault : FaultSignals)
        if (signal == fault) return true;
    return false;
}

extern "C" void RemovePendingAndPassOn(int signal, siginfo_t* info, void*) {
    for (std::atomic<const char*>& name : PendingNames)
        if (const char* path = name.load()) unlink(path);
    sigaction(signal, &PreviousAction[signal], nullptr);
    // A fault the processor raised happens again on return, now under the previous action and with
    // its own address, which a sanitizer's report needs; one sent by kill has to be sent again.
    if (info != nullptr && info->si_code > 0 && IsFault(signal)) return;
    raise(signal);
}

std::vector<int> CleanupSignals() {
    std::vector<int> signals(std::begin(FixedCleanupSignals), std::end(FixedCleanupSignals));
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

}  // namespace

sigset_t CleanupSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : CleanupSignals()) sigaddset(&set, signal);
    return set;
}

// Keeps its own copy of the name, so that moving a pending file cannot leave the handler a stale pointer.
void RemoveOnSignal(const std::string& path) {
    char* copy = strdup(path.c_str());
    if (copy == nullptr) return;
    for (std::atomic<const char*>& name : PendingNames) {
        const char* empty = nullptr;
        if (name.compare_exchange_strong(empty, copy)) return;
    }
    std::free(copy);  // all places taken: this one file goes uncleaned after a signal
}

void KeepOnSignal(const std::string& path) {
    for (std::atomic<const char*>& name : PendingNames) {
        const char* held = name.load();
        if (held == nullptr || path != held) continue;
        name.store(nullptr);
        std::free(const_cast<char*>(held));
    }
}

void PrepareOutputSignals() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    // A signal ignored when the program started stays ignored: nohup and background jobs rely on it.
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);
    sigset_t all = CleanupSignalSet();
    for (int signal : CleanupSignals()) {
        if (sigaction(signal, nullptr, &PreviousAction[signal]) != 0) continue;
        if (PreviousAction[signal].sa_handler == SIG_IGN) continue;
        struct sigaction cleanup {};
        cleanup.sa_sigaction = &RemovePendingAndPassOn;
        cleanup.sa_flags = SA_SIGINFO;
        cleanup.sa_mask = all;  // two signals at once remove the files once and pass the first on
        sigaction(signal, &cleanup, nullptr);
    }
}
