#pragma once

#include "BenchMemory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Runs converters as separate processes, as a user runs them: wall time and
// peak resident memory, for the whole-process benchmarks.
namespace WholeProcess {

struct Run {
    bool ok = false;
    bool timedOut = false;
    double seconds = 0;
    double cpuSeconds = 0; // user and system time of it and the children it waited for
    double peakMB = 0;
    int exitCode = -1; // the status it exited with; -1 when it was ended by a signal or never started
};

// The processes started by `pid` and by them, as the kernel lists them (by
// any of their threads: an office suite's launcher starts it from one).
inline void descendants(pid_t pid, std::vector<pid_t>& out) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& id : children.readAll().split(' ')) {
            const pid_t child = pid_t(id.trimmed().toInt());
            if (child > 0) {
                out.push_back(child);
                descendants(child, out);
            }
        }
    }
}

// Runs a program to its end with its output discarded (its errors written to
// `errorFile` when one is given): wall and CPU time and the
// largest peak resident memory of it and of the processes it starts (an office
// suite's launcher runs the suite as its child), watched every few
// milliseconds while it runs (the peak the kernel reports at the end would
// count this benchmark's own memory too). A run longer than `timeoutSeconds`
// (0: no limit) is stopped and reported as timed out.
inline Run runProgram(const QStringList& args, double timeoutSeconds = 0, const QString& errorFile = {}) {
    std::vector<QByteArray> storage;
    std::vector<char*> argv;
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray errors = errorFile.isEmpty() ? QByteArray("/dev/null") : errorFile.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 2, errors.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // its own process group, so that a stopped run takes its children along
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    Run run;
    std::map<pid_t, double> peaks;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0) {
        int status = 0;
        for (;;) {
            rusage usage{};
            const pid_t done = wait4(pid, &status, WNOHANG, &usage);
            if (done == pid) {
                const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
                run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
                run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                run.ok = !run.timedOut && run.exitCode == 0;
                break;
            }
            if (done < 0)
                break;
            std::vector<pid_t> watched{pid};
            descendants(pid, watched);
            // A peak never falls within one image: a lower one is a new
            // image (the spawned program's after this benchmark's, or the
            // program's after it re-executed itself), whose peak is wanted.
            for (const pid_t p : watched) {
                const double peak = BenchMemory::peakResidentKB(QString::number(p)) / 1024.0;
                double& kept = peaks[p];
                if (peak > 0)
                    kept = peak < kept ? peak : std::max(kept, peak);
            }
            if (timeoutSeconds > 0 && !run.timedOut &&
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeoutSeconds) {
                run.timedOut = true;
                kill(-pid, SIGKILL);
            }
            usleep(2000);
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto& [p, peak] : peaks)
        run.peakMB = std::max(run.peakMB, peak);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// A program built beside the benchmark programs.
inline QString benchProgram(const QString& name) {
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).dir().filePath(name);
}

// lumera-convert, built beside the benchmark programs.
inline QString convertDriver() {
    return benchProgram(QStringLiteral("lumera-convert"));
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace WholeProcess
