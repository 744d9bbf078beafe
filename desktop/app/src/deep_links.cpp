#include "desktop/app/src/deep_links.h"

#include <string_view>

#include "base/src/ascii.h"
#include "base/src/url.h"

namespace orvanta::app {

namespace {

constexpr std::string_view kLinkPrefix = "orvanta://";

}  // namespace

std::vector<std::string> links_in_arguments(std::span<const std::string> arguments) {
  std::vector<std::string> links;
  for (const std::string& argument : arguments) {
    auto url = base::parse_url(argument);
    if (!url || url->scheme != "orvanta") continue;
    // The scheme is the text before the first ':'; the rest is kept as given.
    std::size_t colon = argument.find(':');
    links.push_back(base::ascii_lower(argument.substr(0, colon)) + argument.substr(colon));
  }
  return links;
}

void apply_deep_links(WorkspacePort& workspace, std::span<const std::string> links) {
  for (const std::string& link : links) {
    if (link.starts_with(kLinkPrefix)) workspace.handle_deep_link(link);
  }
}

void handle_deep_links(Host& host, ShellPort& shell, std::span<const std::string> links) {
  host.with_workspace([&](WorkspacePort& w) { apply_deep_links(w, links); });
  host.wake();
  shell.bring_main_to_front();
}

void on_second_instance(Host& host, ShellPort& shell, std::span<const std::string> arguments) {
  std::vector<std::string> links = links_in_arguments(arguments);
  if (links.empty()) {
    shell.bring_main_to_front();
  } else {
    handle_deep_links(host, shell, links);
  }
}

}  // namespace orvanta::app
