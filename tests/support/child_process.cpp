/*
 * Runs child programs through fork and execv, in two ways. RunProcess gives the child files for
 * its three standard streams, waits, then reads the results back. RunningProcess uses pipes
 * instead, so a caller can read part of the output or send signals while the child lives;
 * ReadUntil and Wait append to the same out and err texts, and a descriptor of -1 marks a stream
 * that is closed. Wait drains what is left and reaps the child, after which the destructor has
 * nothing to do.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "temp_folder.h"

namespace quarvane::test {

namespace {

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input, const std::filesystem::path& workingFolder) {
    // Files rather than pipes carry the streams, so a child that prints a lot cannot block while
    // the parent sits in waitpid.
    const TempFolder scratch;
    const auto inPath = scratch.path() / "in";
    const auto outPath = scratch.path() / "out";
    const auto errPath = scratch.path() / "err";
    WriteFile(inPath, Bytes(input.begin(), input.end()));

    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        const int in = ::open(inPath.c_str(), O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0) {
            ::_exit(127);
        }
        // The folder changes before execv, so a relative program path is looked up from
        // workingFolder.
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) {
            ::_exit(127);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ProcessResult result;
    // A child ended by a signal has no exit code and gives -1; one that could not be set up or
    // started gives 127.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    return result;
}

}  // namespace quarvane::test

namespace quarvane::test {

RunningProcess::RunningProcess(const std::string& program, const std::vector<std::string>& args) {
    int in[2], toOut[2], toErr[2];
    // Close-on-exec drops the child's spare pipe ends at execv, while the dup2 copies stay open.
    // Otherwise the child would hold a write end of its own input and never see that input end.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(toOut, O_CLOEXEC) != 0 ||
        ::pipe2(toErr, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        if (::dup2(in[0], 0) < 0 || ::dup2(toOut[1], 1) < 0 || ::dup2(toErr[1], 2) < 0) {
            ::_exit(127);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(toOut[1]);
    ::close(toErr[1]);
    inFd_ = in[1];
    outFd_ = toOut[0];
    errFd_ = toErr[0];
}

RunningProcess::~RunningProcess() {
    // After Wait, pid_ is -1, so a child already reaped is not signalled again.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        Wait();
    }
}

bool RunningProcess::ReadUntil(int& fd, std::string& into, const std::string& text) {
    // The whole kept text is searched, so a match split over two reads is found, and text that
    // came earlier returns true without reading.
    while (into.find(text) == std::string::npos) {
        char chunk[4096];
        const ssize_t got = fd < 0 ? 0 : ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
            return false;
        }
        into.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

int RunningProcess::Wait() {
    // Closing the input first lets a child that reads to the end of its input finish; otherwise
    // both would wait for each other.
    if (inFd_ >= 0) {
        ::close(inFd_);
        inFd_ = -1;
    }
    // Neither stream may fill while the other is read to its end.
    while (outFd_ >= 0 || errFd_ >= 0) {
        // poll skips an entry whose descriptor is negative, so a stream that has ended drops out
        // while the other is still read.
        pollfd open[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
        if (::poll(open, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: a closed, empty pipe may report only a
            // hang-up, and the read returning 0 is what closes it here.
            if (open[i].fd >= 0 && open[i].revents != 0) {
                int& fd = i == 0 ? outFd_ : errFd_;
                std::string& into = i == 0 ? out : err;
                char chunk[4096];
                const ssize_t got = ::read(fd, chunk, sizeof chunk);
                if (got > 0) {
                    into.append(chunk, static_cast<std::size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    ::close(fd);
                    fd = -1;
                }
            }
        }
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
}

}  // namespace quarvane::test
