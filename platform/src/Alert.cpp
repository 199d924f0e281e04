/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Alert.h>

#include "ByteIo.h"

#include "UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Both widths count the frame, which takes four columns of each line, so text gets between 20 and
// 68 characters; an 80-column terminal gives a box of 72.
const size_t widest_box = 72;
const size_t narrowest_box = 24;
const char escape_key = 0x1b;

// What a signal handler needs to give the terminal back before the program goes. Set only
// while an alert waits for its button.
int interrupted_terminal = -1;
struct termios interrupted_settings;

// Runs as a signal handler. With the default action back in place, raising the signal again ends
// the program as that signal normally would, but with the terminal usable.
void restore_terminal_and_resignal(int signal_number)
{
	if (interrupted_terminal >= 0)
		tcsetattr(interrupted_terminal, TCSANOW, &interrupted_settings);
	::signal(signal_number, SIG_DFL);
	raise(signal_number);
}

const int restoring_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void write_text(int fd, const std::string& text)
{
	// What the terminal does not take is not drawn; there is nothing else to do with it.
	write_all(fd, text.data(), text.size());
}

// Breaks text into lines of at most width characters, at blanks where it can.
std::vector<std::string> wrap(const std::string& text, size_t width)
{
	std::vector<std::string> lines;
	size_t start = 0;
	// The test includes the text's end, so empty text gives one empty line and "a\n" gives "a" and
	// an empty line.
	while (start <= text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		std::string paragraph = text.substr(start, end - start);
		if (paragraph.empty())
			lines.push_back("");
		while (!paragraph.empty()) {
			if (paragraph.size() <= width) {
				lines.push_back(paragraph);
				break;
			}
			// The search may find the blank just past the limit: with width 5, "hello world" is
			// cut at 5 into "hello" and "world". With no blank, or only a leading one, the cut
			// falls at width, so each pass removes something.
			size_t cut = paragraph.rfind(' ', width);
			if (cut == std::string::npos || cut == 0)
				cut = width;
			lines.push_back(paragraph.substr(0, cut));
			size_t next = paragraph.find_first_not_of(' ', cut);
			paragraph.erase(0, next == std::string::npos ? paragraph.size() : next);
		}
		start = end + 1;
	}
	return lines;
}

// The line must be no longer than inner, or the unsigned subtraction wraps; wrap with the same
// width ensures that.
std::string framed(const std::string& line, size_t inner)
{
	return "| " + line + std::string(inner - line.size(), ' ') + " |\n";
}

} // namespace

BAlert::BAlert(const char* title, const char* text, const char* button0Label,
	const char* button1Label, const char* button2Label, button_width /*width*/, alert_type /*type*/)
	: title_(title != NULL ? title : ""), text_(text != NULL ? text : "")
{
	// A NULL label takes no index, so the result of Go counts only the labels given.
	for (const char* label : {button0Label, button1Label, button2Label}) {
		if (label != NULL)
			buttons_.push_back(label);
	}
}

BAlert::~BAlert() = default;

// Deletes the alert, so it must come from new and not be touched afterwards. Without a terminal or
// buttons the answer is 0.
int32 BAlert::Go()
{
	int32 pressed = 0;
	unique_fd terminal(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
	if (terminal.valid() && isatty(terminal.get()) && !buttons_.empty())
		pressed = run_on_terminal(terminal.get());
	terminal.reset();
	delete this;
	return pressed;
}

// Needs at least one button, which Go checks: the focus starts at the last index and moves modulo
// the count.
int32 BAlert::run_on_terminal(int terminal)
{
	struct termios saved;
	if (tcgetattr(terminal, &saved) != 0)
		return 0;

	struct winsize size;
	size_t columns = 80;
	if (ioctl(terminal, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
		columns = size.ws_col;
	size_t box = std::max(narrowest_box, std::min(widest_box, columns));
	size_t inner = box - 4;

	std::vector<std::string> lines;
	if (!title_.empty()) {
		lines = wrap(title_, inner);
		lines.push_back("");
	}
	for (const std::string& line : wrap(text_, inner))
		lines.push_back(line);

	// The last button is the default one, as on the platform.
	int32 focused = int32(buttons_.size()) - 1;
	struct sigaction previous[4];
	interrupted_settings = saved;
	interrupted_terminal = terminal;
	// The handlers go in before the settings change, so a signal during the wait finds them ready.
	for (size_t i = 0; i < 4; i++) {
		struct sigaction restoring = {};
		restoring.sa_handler = restore_terminal_and_resignal;
		sigaction(restoring_signals[i], &restoring, &previous[i]);
	}
	struct termios raw = saved;
	// Keys arrive at once and unechoed; ISIG is left alone, so the interrupt key still raises its
	// signal.
	raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
	raw.c_cc[VMIN] = 1;
	raw.c_cc[VTIME] = 0;
	tcsetattr(terminal, TCSANOW, &raw);

	size_t drawn_lines = 0;
	auto draw = [&] {
		std::string screen;
		if (drawn_lines > 0)
			screen += "\r\033[" + std::to_string(drawn_lines) + "A\033[J";
		std::string border = "+" + std::string(box - 2, '-') + "+\n";
		screen += border;
		for (const std::string& line : lines)
			screen += framed(line, inner);
		screen += framed("", inner);
		std::string row, shown;
		for (size_t i = 0; i < buttons_.size(); i++) {
			std::string label = "[ " + buttons_[i] + " ]";
			row += (i == size_t(focused) ? "\033[7m" + label + "\033[0m" : label) + " ";
			shown += label + " ";
		}
		// Measured without the escape sequences, which take no columns. The extra one makes up for
		// the single "|" at the end: with inner 68, "[ OK ] " takes 7, the pad 62, and the row 72.
		size_t pad = shown.size() < inner ? inner - shown.size() + 1 : 0;
		screen += "| " + std::string(pad, ' ') + row + "|\n";
		screen += border;
		write_text(terminal, screen);
		// Two borders, the empty line and the button row add four; the next redraw moves up by
		// this count.
		drawn_lines = lines.size() + 4;
	};
	draw();

	// Stands if reading fails or ends: the default button, wherever the focus has moved.
	int32 pressed = focused;
	for (;;) {
		char key;
		ssize_t got = read_retrying(terminal, &key, 1);
		if (got <= 0)
			break;
		if (key == '\r' || key == '\n' || key == ' ') {
			pressed = focused;
			break;
		}
		if (key == '\t') {
			focused = (focused + 1) % int32(buttons_.size());
			draw();
			continue;
		}
		if (key == escape_key) {
			// An arrow key arrives as escape, '[' and a letter; escape alone presses the
			// first button.
			struct pollfd more = {terminal, POLLIN, 0};
			char sequence[2];
			// The 50 ms wait tells a lone escape from the start of a sequence.
			if (poll(&more, 1, 50) > 0 && read(terminal, sequence, 2) == 2 && sequence[0] == '[') {
				int32 count = int32(buttons_.size());
				if (sequence[1] == 'C')
					focused = (focused + 1) % count;
				else if (sequence[1] == 'D')
					focused = (focused + count - 1) % count;
				draw();
				continue;
			}
			pressed = 0;
			break;
		}
	}

	// The alert goes away once a button is pressed.
	write_text(terminal, "\r\033[" + std::to_string(drawn_lines) + "A\033[J");
	// The settings return before the handlers are removed, and Go closes the descriptor only after
	// this.
	tcsetattr(terminal, TCSANOW, &saved);
	for (size_t i = 0; i < 4; i++)
		sigaction(restoring_signals[i], &previous[i], NULL);
	interrupted_terminal = -1;
	return pressed;
}
