// A built program (appform or reqform) started headless in a folder of the test's choosing, as
// a user or a board's door starts it: its own process, its standard output and error kept,
// optionally under a file size limit (with SIGXFSZ ignored, so a write past the limit fails
// instead of ending the process). Many can run at once; each is waited for with a timeout, so
// a program that hangs fails the test instead of holding it.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

class BuiltProgram {
 public:
  BuiltProgram() = default;
  BuiltProgram(const BuiltProgram&) = delete;
  BuiltProgram& operator=(const BuiltProgram&) = delete;
  BuiltProgram(BuiltProgram&& other) noexcept { *this = std::move(other); }
  BuiltProgram& operator=(BuiltProgram&& other) noexcept {
    std::swap(pid_, other.pid_);
    std::swap(out_fd_, other.out_fd_);
    std::swap(err_fd_, other.err_fd_);
    std::swap(status_, other.status_);
    return *this;
  }
  ~BuiltProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) close(out_fd_);
    if (err_fd_ >= 0) close(err_fd_);
  }

  // Starts program with "--headless" and the arguments, in folder; file_size_limit >= 0 sets
  // RLIMIT_FSIZE in bytes. A paused program stops before it is executed, until resume(), so
  // that many can be let go at the same moment. False when it could not be started.
  bool start(const std::string& program, const std::string& folder, const std::vector<std::string>& args,
             long file_size_limit = -1, bool paused = false) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    if (pipe2(err, O_CLOEXEC) != 0) return false;
    const std::string path = std::string(KWZ_BINARY_DIR) + "/" + program;
    std::vector<std::string> words{path, "--headless"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      if (chdir(folder.c_str()) != 0) _exit(126);
      if (file_size_limit >= 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      if (paused) raise(SIGSTOP);
      execv(path.c_str(), argv.data());
      _exit(127);
    }
    if (paused) {
      int status = 0;
      if (waitpid(pid_, &status, WUNTRACED) != pid_ || !WIFSTOPPED(status)) return false;
    }
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
    fcntl(out_fd_, F_SETFL, O_NONBLOCK);
    fcntl(err_fd_, F_SETFL, O_NONBLOCK);
    return true;
  }

  // Waits for the end, reading what the program writes meanwhile; false when it had to be
  // killed after timeout_ms.
  bool wait(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      drain();
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        drain();
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        status_ = -1;
        return false;
      }
      pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
      poll(fds, 2, 20);
    }
  }

  void resume() const { send_signal(SIGCONT); }

  void send_signal(int number) const {
    if (pid_ > 0) kill(pid_, number);
  }

  int status() const { return status_; }  // as a shell reports it; -1 when killed for a hang
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  void drain() {
    char buffer[4096];
    ssize_t n;
    while (out_fd_ >= 0 && (n = read(out_fd_, buffer, sizeof buffer)) > 0) out_.append(buffer, static_cast<size_t>(n));
    while (err_fd_ >= 0 && (n = read(err_fd_, buffer, sizeof buffer)) > 0) err_.append(buffer, static_cast<size_t>(n));
  }

  pid_t pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1;
  int status_ = -1;
  std::string out_, err_;
};
