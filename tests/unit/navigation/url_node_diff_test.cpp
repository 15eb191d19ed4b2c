// The parser against Node.js's URL (a WHATWG URL implementation) on inputs
// generated around the navigation guard's decisions: the forms of 127.0.0.1,
// userinfo, ports, case, whitespace, backslashes and percent-encoded hosts.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "navigation/allowed_navigation.h"
#include "navigation/url.h"
#include "supervisor/server_state.h"

extern char** environ;

namespace vt {
namespace {

constexpr std::uint16_t kPort = 5173;
constexpr int kRandomInputs = 6000;

const std::vector<std::string> kSchemes = {
    "http",     "HTTP",     "hTtP",  "https",      "ws",   "ftp",  "file",
    "vantorel", "VANTOREL", "about", "javascript", "data", "blob", "foo",
};
const std::vector<std::string> kSeparators = {"://", ":/", ":", ":\\\\", ":/\\", ":////", ":\\"};
const std::vector<std::string> kUserinfo = {
    "",     "user@",       "user:pass@",   "127.0.0.1:5173@", "@",          ":@",
    "a@b@", "evil.com%40", "user%3Apass@", "u:p:q@",          "127.0.0.1@",
};
const std::vector<std::string> kHosts = {
    "127.0.0.1",
    "127.1",
    "127.0.1",
    "0x7f.1",
    "0x7F.0.0.1",
    "0177.0.0.1",
    "0177.1",
    "2130706433",
    "0x7f000001",
    "017700000001",
    "127.0.0.1.",
    "127.0.0.01",
    "127.0.0.0x1",
    "0x7f.0x0.0x0.0x1",
    "127.000.000.001",
    "00000127.0.0.1",
    "127.0.0.256",
    "127.0.0.1.2",
    "127.0.0.1..",
    "1.2.3.4.5",
    "09.0.0.1",
    "0x7g.0.0.1",
    "4294967295",
    "4294967296",
    "0x",
    "%31%32%37.0.0.1",
    "127%2E0%2E0%2E1",
    "127.0.0.%31",
    "%7F.0.0.1",
    "127.0.0.1%00",
    "127.0.0.1%2f",
    "127.0.0.1%20",
    "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97.0.0.1",
    "127\xE3\x80\x82"
    "0\xE3\x80\x82"
    "0\xE3\x80\x82"
    "1",
    "[::1]",
    "[::ffff:127.0.0.1]",
    "[0:0:0:0:0:0:0:1]",
    "[::127.0.0.1]",
    "[::1",
    "::1",
    "localhost",
    "LOCALHOST",
    "localhost.",
    "vantorel.localhost",
    "VANTOREL.LOCALHOST",
    "x.vantorel.localhost",
    "vantorel.localhost.",
    "vantorel.localhost.evil.com",
    "evil.com",
    "127.0.0.1.evil.com",
    "evil.com#",
    "evil.com\\",
    "",
    "127.0.0.1 ",
    "127.0.0.1\t",
    "127.0.0.1\\",
    "EXAMPLE.COM",
    "\xE2\x98\x83.com",
    "xn--n3h.com",
    "xn--a.com",
    "fa\xC3\x9F.de",
};
const std::vector<std::string> kPorts = {
    "",       ":",      ":5173", ":05173", ":80",    ":443",    ":0",           ":65535",
    ":65536", ":5173a", ":-1",   ":+5173", ":5173 ", ":0x1435", ":99999999999",
};
const std::vector<std::string> kPaths = {
    "",   "/",  "/a?b#c", "\\x",  "/%2e%2e/", "/../..", "?q",
    "#f", "@x", "/a b",   "?a'b", "#a`b",     "/C:/x",  "/.//x",
};
const std::vector<std::string> kPrefixes = {"", " ", "\t", "\n", "\x01", "\x1f "};
const std::vector<std::string> kSuffixes = {"", " ", "\x1f", "\r\n"};

std::vector<std::string> generate_inputs() {
  std::vector<std::string> in;
  for (const auto& h : kHosts) {
    for (const auto& p : kPorts) in.push_back("http://" + h + p + "/");
  }
  for (const auto& s : kSchemes) {
    for (const auto& sep : kSeparators) {
      for (const char* h : {"127.0.0.1", "0x7f.1", "vantorel.localhost", "localhost", "blank",
                            "[::1]", "evil.com"}) {
        in.push_back(s + sep + h + ":5173/");
        in.push_back(s + sep + h);
      }
    }
  }
  for (const auto& u : kUserinfo) {
    for (const char* h : {"127.0.0.1", "127.1", "evil.com", "vantorel.localhost", ""}) {
      for (const char* p : {"", ":5173", ":80", ":0"}) in.push_back("http://" + u + h + p + "/x");
    }
  }
  for (const auto& pre : kPrefixes) {
    for (const auto& suf : kSuffixes) {
      for (const char* base : {"http://127.0.0.1:5173/", "about:blank", "vantorel://localhost/",
                               "https://vantorel.localhost/", "about:blank#x", "http://[::1]/"}) {
        in.push_back(pre + base + suf);
      }
    }
  }
  for (const char* s : {"about:blank", "about:BLANK", "About:Blank", "about:blank?", "about:blank#",
                        "about:srcdoc", "about:", "about:/blank", "about://blank"}) {
    in.push_back(s);
  }
  // A fixed-seed mix of all of the above, some with a tab or newline inside.
  std::mt19937 rng(20261217);
  auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
  for (int i = 0; i < kRandomInputs; ++i) {
    std::string s = pick(kPrefixes) + pick(kSchemes) + pick(kSeparators) + pick(kUserinfo) +
                    pick(kHosts) + pick(kPorts) + pick(kPaths) + pick(kSuffixes);
    if (rng() % 8 == 0) {
      std::size_t at = rng() % (s.size() + 1);
      while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
      s.insert(at, rng() % 2 ? "\t" : "\n");
    }
    in.push_back(std::move(s));
  }
  return in;
}

// Runs node on the oracle script with the inputs; its standard output.
std::string run_node_oracle(const std::vector<std::string>& inputs) {
  char path[] = "/tmp/vt-url-inputs-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  const std::string json = nlohmann::json(inputs).dump();
  const bool written = write(fd, json.data(), json.size()) == static_cast<ssize_t>(json.size());
  close(fd);
  std::string output;
  int pipe_fds[2];
  if (written && pipe2(pipe_fds, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    const std::string script =
        std::string(VT_SOURCE_DIR) + "/tests/unit/navigation/url_node_oracle.mjs";
    std::string node = "node";
    char* argv[] = {node.data(), const_cast<char*>(script.c_str()), path, nullptr};
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "node", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    char buf[65536];
    ssize_t n;
    while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) output.append(buf, static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    if (rc == 0) {
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) output.clear();
    }
  }
  unlink(path);
  return output;
}

std::string printable(const std::string& s) { return nlohmann::json(s).dump(); }

bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

bool has_double_dot_segment(const std::string& input) {
  std::string lower;
  for (char c : input) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* seg : {"..", ".%2e", "%2e.", "%2e%2e"}) {
    if (lower.find(seg) != std::string::npos) return true;
  }
  return false;
}

// Node.js 20's URL (Ada) departs from the standard's path state where ".."
// segments empty the path: for non-special schemes it drops the final empty
// segment ("sc:/a/../.." gives "sc:" where the standard gives "sc:/"; the
// web-platform URL tests expect "sc:/a/..//" to give "sc:/.//"), and for
// file URLs it will not pop a first segment such as "u:p" that merely starts
// like a drive letter. Such inputs are counted apart when the rest agrees;
// url_test.cpp pins the standard's result for both.
bool is_known_node_deviation(const std::string& input, const Url& url, const nlohmann::json& node) {
  const bool scheme_applies = !is_special_scheme(url.scheme()) || url.scheme() == "file";
  const std::string port = url.port() ? std::to_string(*url.port()) : "";
  return scheme_applies && url.path() == "/" && has_double_dot_segment(input) &&
         node["protocol"] == std::string(url.scheme()) + ":" &&
         node["hostname"] == std::string(url.host()) && node["port"] == port &&
         node["href"] != "about:blank";
}

TEST(UrlAgainstNode, GeneratedInputsAroundTheGuard) {
  const std::vector<std::string> inputs = generate_inputs();
  const std::string output = run_node_oracle(inputs);
  ASSERT_FALSE(output.empty()) << "node did not run the oracle script";
  const nlohmann::json results = nlohmann::json::parse(output);
  ASSERT_EQ(results.size(), inputs.size());

  SERVER_PORT.store(kPort);
  int agree = 0, parsed = 0, allowed = 0, mismatches = 0, node_deviations = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto& want = results[i];
    const auto url = parse_url(inputs[i]);
    std::string diff;
    if (want["ok"].get<bool>() != url.has_value()) {
      diff = url ? "Node fails, we give " + std::string(url->href())
                 : "we fail, Node gives " + want["href"].get<std::string>();
    } else if (url) {
      const std::string port = url->port() ? std::to_string(*url->port()) : "";
      const std::pair<const char*, std::string> got[] = {
          {"href", std::string(url->href())},
          {"protocol", std::string(url->scheme()) + ":"},
          {"hostname", std::string(url->host())},
          {"port", port},
      };
      for (const auto& [key, value] : got) {
        if (value != want[key].get<std::string>()) {
          diff += std::string(" ") + key + " " + printable(value) + " vs Node " + want[key].dump() +
                  ";";
        }
      }
    }
    if (!diff.empty() && url && is_known_node_deviation(inputs[i], *url, want)) {
      ++node_deviations;
    } else if (diff.empty()) {
      ++agree;
      parsed += url ? 1 : 0;
      allowed += url && allowed_navigation(*url) ? 1 : 0;
    } else if (++mismatches <= 30) {
      ADD_FAILURE() << printable(inputs[i]) << ": " << diff;
    }
  }
  SERVER_PORT.store(0);
  std::printf(
      "Node.js URL comparison: %zu inputs, %d agree (%d parse, %d allowed by the guard), "
      "%d on Node's known dot-segment deviation, %d differ\n",
      inputs.size(), agree, parsed, allowed, node_deviations, mismatches);
  EXPECT_EQ(mismatches, 0);
  // The inputs straddle the decision: many parse, a fair number are allowed.
  EXPECT_GT(parsed, 2000);
  EXPECT_GT(allowed, 200);
}

}  // namespace
}  // namespace vt
