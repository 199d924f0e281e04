/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "EndToEnd.h"
#include "TestSupport.h"

using namespace test_support;
using namespace end_to_end;

namespace {

// The output must equal the bare banner both times, so arguments such as "--help" or a path may
// neither change it nor cause an error message.
TEST(Standalone, WithoutATerminalEachProgramPrintsOnlyItsBannerAndEndsWithZero)
{
	for (const deliverable& item : deliverables) {
		for (const std::vector<std::string>& extra :
			{std::vector<std::string>{}, std::vector<std::string>{"--help", "/tmp", "file"}}) {
			std::vector<std::string> args = {program_path(item.name)};
			args.insert(args.end(), extra.begin(), extra.end());
			program_result result = run_program(args, "", true);
			EXPECT_EQ(result.status, 0) << item.name;
			EXPECT_EQ(result.out, "\n" + std::string(item.name) + "-begin\n") << item.name;
			EXPECT_EQ(result.err, "") << item.name;
		}
	}
}

// A program on a pseudo-terminal of its own, as if started from a shell.
class terminal_session
{
public:
	explicit terminal_session(const std::string& path)
	{
		struct winsize size = {24, 60, 0, 0};
		if (openpty(&master_, &slave_, NULL, NULL, &size) != 0)
			return;
		// Taken before the fork, so that before_ holds the settings as they were before the
		// program could change them.
		tcgetattr(slave_, &before_);
		fflush(stdout);
		child_ = fork();
		if (child_ == 0) {
			// A session leader without a controlling terminal is what TIOCSCTTY needs; with the
			// slave as that terminal, a typed Ctrl-C can reach the program as SIGINT.
			setsid();
			ioctl(slave_, TIOCSCTTY, 0);
			dup2(slave_, 0);
			dup2(slave_, 1);
			dup2(slave_, 2);
			close(master_);
			execl(path.c_str(), path.c_str(), (char*)NULL);
			// Reached only if execl fails; _exit keeps the forked copy of the test program from
			// running its exit handlers.
			_exit(127);
		}
	}
	~terminal_session()
	{
		// child_ stays -1 when openpty or fork fails, and kill(-1, SIGKILL) would hit every
		// process the user may signal. After wait_for_end the process id is reaped and may belong
		// to another process.
		if (child_ > 0 && !ended_) {
			kill(child_, SIGKILL);
			waitpid(child_, NULL, 0);
		}
		close(master_);
		close(slave_);
	}

	// Reads what the program shows until text appears; false if it does not within a
	// generous while (a hang, not a matter of speed).
	bool wait_for(const std::string& text)
	{
		auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		// The search covers everything read so far, so text split between two chunks is found, and
		// text shown earlier is found without reading.
		while (shown_.find(text) == std::string::npos) {
			struct pollfd ready = {master_, POLLIN, 0};
			// The 200 ms limit on poll brings a silent program back to the deadline check.
			if (std::chrono::steady_clock::now() > give_up || poll(&ready, 1, 200) < 0)
				return false;
			char chunk[512];
			if (ready.revents & POLLIN) {
				ssize_t got = read(master_, chunk, sizeof(chunk));
				if (got <= 0)
					return false;
				shown_.append(chunk, size_t(got));
			}
		}
		return true;
	}
	void type(const std::string& keys)
	{
		ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
	}
	int wait_for_end()
	{
		int status = 0;
		waitpid(child_, &status, 0);
		ended_ = true;
		// Death by a signal is reported as a shell does: SIGINT, 2, gives 130.
		return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	}
	// Asks through the parent's own slave descriptor, which stays open, so it also works after the
	// program has ended.
	struct termios settings() const
	{
		struct termios now;
		tcgetattr(slave_, &now);
		return now;
	}
	const struct termios& settings_before() const { return before_; }
	const std::string& shown() const { return shown_; }

private:
	int master_ = -1;
	int slave_ = -1;
	pid_t child_ = -1;
	bool ended_ = false;
	struct termios before_ = {};
	std::string shown_;
};

bool same_settings(const struct termios& a, const struct termios& b)
{
	return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
		a.c_cflag == b.c_cflag;
}

TEST(Standalone, OnATerminalTheAboutAlertWaitsForEnterAndTheTerminalIsRestored)
{
	for (const deliverable& item : deliverables) {
		terminal_session session(program_path(item.name));
		// The button text is awaited first because the checks below look only at what has been
		// read by then.
		ASSERT_TRUE(session.wait_for("[ Oki ]")) << item.name << ": " << session.shown();
		EXPECT_NE(session.shown().find(std::string(item.name) + "-begin"), std::string::npos);
		EXPECT_NE(session.shown().find(item.display_line), std::string::npos) << session.shown();
		EXPECT_NE(session.shown().find("Tavernock"), std::string::npos) << session.shown();
		EXPECT_FALSE(session.settings().c_lflag & ICANON) << "the alert reads single keys";
		session.type("\r");
		// The settings are compared only after the end, when the program can no longer change
		// them.
		EXPECT_EQ(session.wait_for_end(), 0) << item.name;
		EXPECT_TRUE(same_settings(session.settings(), session.settings_before())) << item.name;
	}
}

TEST(Standalone, AnInterruptedAlertStillGivesTheTerminalBack)
{
	terminal_session session(program_path("KeswoldCopy"));
	ASSERT_TRUE(session.wait_for("[ Oki ]")) << session.shown();
	session.type("\x03");
	EXPECT_EQ(session.wait_for_end(), 128 + SIGINT);
	EXPECT_TRUE(same_settings(session.settings(), session.settings_before()));
}

} // namespace
