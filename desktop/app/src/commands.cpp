#include "desktop/app/src/commands.h"

#include <array>
#include <optional>

#include "desktop/app/src/folder_pickers.h"
#include "platform/src/build_target.h"

namespace orvanta::app {

namespace {

using W = WorkspacePort;
// A body answers the JSON text of its answer, or none for null.
using Answer = std::optional<std::string>;
using Body = Answer (*)(CommandContext&, const ArgValues&);

struct Command {
  CommandSpec spec;
  Body body;
};

// Runs one workspace action under the lock; the answer is null.
template <class F>
Answer act(CommandContext& c, F&& action) {
  c.host.with_workspace(std::forward<F>(action));
  return std::nullopt;
}

void reveal_folder(CommandContext& c, const std::string& id) {
  std::optional<CommandLine> command =
      c.host.with_workspace([&](W& w) -> std::optional<CommandLine> {
        auto folder = w.download_folder(id);
        if (!folder) return std::nullopt;
        return reveal_command_line(platform::target_os_name(), *folder);
      });
  if (command) c.shell.run_detached(std::move(*command));
}

constexpr ArgSpec kNone[] = {{"", ArgType::text}};
constexpr std::span<const ArgSpec> kNoArgs(kNone, 0);
constexpr ArgSpec kId[] = {{"id", ArgType::text}};
constexpr ArgSpec kOrganizationFilter[] = {{"organization", ArgType::optional_text}};
constexpr ArgSpec kEmail[] = {{"email", ArgType::text}};
constexpr ArgSpec kCode[] = {{"code", ArgType::text}};
constexpr ArgSpec kName[] = {{"name", ArgType::text}};
constexpr ArgSpec kLocale[] = {{"locale", ArgType::text}};
constexpr ArgSpec kEmailRole[] = {{"email", ArgType::text}, {"role", ArgType::text}};
constexpr ArgSpec kAccountIdRole[] = {{"accountId", ArgType::text}, {"role", ArgType::text}};
constexpr ArgSpec kAccountId[] = {{"accountId", ArgType::text}};
constexpr ArgSpec kIdOrganization[] = {{"id", ArgType::text}, {"organization", ArgType::text}};
constexpr ArgSpec kNote[] = {{"note", ArgType::text}};
constexpr ArgSpec kTitle[] = {{"title", ArgType::text}};
constexpr ArgSpec kIdConfirmed[] = {{"id", ArgType::text}, {"confirmed", ArgType::boolean}};
constexpr ArgSpec kOptionalId[] = {{"id", ArgType::optional_text}};
constexpr ArgSpec kDcpId[] = {{"dcpId", ArgType::text}};
constexpr ArgSpec kText[] = {{"text", ArgType::text}};
constexpr ArgSpec kShare[] = {{"text", ArgType::text},
                              {"expiresAt", ArgType::optional_whole},
                              {"instructions", ArgType::text}};
constexpr ArgSpec kDcpIdConfirmed[] = {{"dcpId", ArgType::text}, {"confirmed", ArgType::boolean}};
constexpr ArgSpec kIdArchived[] = {{"id", ArgType::text}, {"archived", ArgType::boolean}};
constexpr ArgSpec kEnabled[] = {{"enabled", ArgType::boolean}};
constexpr ArgSpec kTabArg[] = {{"tab", ArgType::tab}};
constexpr ArgSpec kIdCollapsed[] = {{"id", ArgType::text}, {"collapsed", ArgType::boolean}};

using C = CommandContext;
using A = ArgValues;

const std::array<Command, 57> kCommands = {{
    {{"view", kNoArgs, false},
     [](C& c, const A&) -> Answer {
       // Taken under the lock, written outside it.
       return c.host.with_workspace([](W& w) { return w.build_view().write_json; })();
     }},
    {{"open_delivery", kId, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.open_delivery(a.text(0)); }); }},
    {{"refresh", kNoArgs, true}, [](C& c, const A&) { return act(c, [](W& w) { w.refresh(); }); }},
    {{"set_filter", kOrganizationFilter, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.set_filter(a.optional_text(0)); }); }},
    {{"sign_in", kEmail, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.sign_in(a.text(0)); }); }},
    {{"verify_code", kCode, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.verify_code(a.text(0)); }); }},
    {{"restart_sign_in", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.restart_sign_in(); }); }},
    {{"sign_out", kNoArgs, true}, [](C& c, const A&) { return act(c, [](W& w) { w.sign_out(); }); }},
    {{"open_account", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.open_account(); }); }},
    {{"open_account_to_create", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.open_account_to_create(); }); }},
    {{"account_rename", kName, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.account_rename(a.text(0)); }); }},
    {{"account_set_language", kLocale, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.account_set_language(a.text(0)); }); }},
    {{"account_select_organization", kId, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) { w.account_select_organization(a.text(0)); });
     }},
    {{"account_create_organization", kName, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) { w.account_create_organization(a.text(0)); });
     }},
    {{"account_rename_organization", kName, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) { w.account_rename_organization(a.text(0)); });
     }},
    {{"account_invite_member", kEmailRole, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) { w.account_invite_member(a.text(0), a.text(1)); });
     }},
    {{"account_change_role", kAccountIdRole, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) { w.account_change_role(a.text(0), a.text(1)); });
     }},
    {{"account_remove_member", kAccountId, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.account_remove_member(a.text(0)); }); }},
    {{"account_revoke_invitation", kId, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) { w.account_revoke_invitation(a.text(0)); });
     }},
    {{"account_leave_organization", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.account_leave_organization(); }); }},
    {{"account_accept_invitation", kId, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) { w.account_accept_invitation(a.text(0)); });
     }},
    {{"account_move_delivery", kIdOrganization, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) { w.account_move_delivery(a.text(0), a.text(1)); });
     }},
    {{"new_upload", kId, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.new_upload(a.text(0)); }); }},
    {{"save_note", kNote, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.save_note(a.text(0)); }); }},
    {{"save_title", kTitle, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.save_title(a.text(0)); }); }},
    {{"abandon_upload", kIdConfirmed, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) { w.abandon_upload(a.text(0), a.boolean(1)); });
     }},
    {{"cancel_abandon", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.clear_confirm_abandon(); }); }},
    {{"send_again", kOptionalId, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) {
         // Without an id, the refused panel of the delivery shown means
         // that delivery.
         std::optional<std::string> id = a.optional_text(0);
         if (!id) {
           ScreenRef screen = w.screen();
           if (screen.kind == ScreenRef::Kind::delivery) id = screen.id;
         }
         if (id) w.send_again(*id);
       });
     }},
    {{"account_move_authorization", kIdOrganization, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) { w.account_move_authorization(a.text(0), a.text(1)); });
     }},
    {{"open_share", kDcpId, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.open_share(a.text(0)); }); }},
    {{"close_share", kNoArgs, true},
     [](C& c, const A&) {
       return act(c, [](W& w) {
         if (!w.share_request_in_flight()) w.close_share_form();
       });
     }},
    {{"edit_share_addresses", kText, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.edit_share_addresses(a.text(0)); }); }},
    {{"share_dcp", kShare, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) { w.share_dcp(a.text(0), a.optional_whole(1), a.text(2)); });
     }},
    {{"revoke_share", kId, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.revoke_share(a.text(0)); }); }},
    {{"delete_dcp", kDcpIdConfirmed, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) { w.delete_dcp(a.text(0), a.boolean(1)); });
     }},
    {{"cancel_delete_dcp", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.clear_confirm_delete_dcp(); }); }},
    {{"open_transfer", kId, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.open_transfer(a.text(0)); }); }},
    {{"back_to_list", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.back_to_list(); }); }},
    {{"archive", kIdArchived, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) { w.archive(a.text(0), a.boolean(1)); });
     }},
    {{"open_archives", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.open_archives(); }); }},
    {{"choose_folder", kNoArgs, false},
     [](C& c, const A&) -> Answer {
       open_folder_picker(c.host, c.shell, PickerKind::source_folder);
       return std::nullopt;
     }},
    {{"set_source_check", kEnabled, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.set_source_check(a.boolean(0)); }); }},
    {{"start", kNoArgs, true}, [](C& c, const A&) { return act(c, [](W& w) { w.start(); }); }},
    {{"pause", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.pause_shown_upload(); }); }},
    {{"set_tab", kTabArg, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) {
         w.set_tab(a.tab(0));
         w.save_preferences();
       });
     }},
    {{"set_collapsed", kIdCollapsed, true},
     [](C& c, const A& a) {
       return act(c, [&](W& w) { w.set_collapsed(a.text(0), a.boolean(1)); });
     }},
    {{"open_download", kId, true},
     [](C& c, const A& a) { return act(c, [&](W& w) { w.open_download(a.text(0)); }); }},
    {{"choose_download_folder", kNoArgs, false},
     [](C& c, const A&) -> Answer {
       open_folder_picker(c.host, c.shell, PickerKind::download_folder);
       return std::nullopt;
     }},
    {{"resume_existing", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.resume_existing(); }); }},
    {{"write_beside", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.write_beside(); }); }},
    {{"cancel_download_choice", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.cancel_shown_download_choice(); }); }},
    {{"start_download", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.start_download(); }); }},
    {{"pause_download", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.stop_shown_download(); }); }},
    {{"reveal_folder", kId, false},
     [](C& c, const A& a) -> Answer {
       reveal_folder(c, a.text(0));
       return std::nullopt;
     }},
    {{"check_updates", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.check_updates(); }); }},
    {{"dismiss_offer", kNoArgs, true},
     [](C& c, const A&) { return act(c, [](W& w) { w.dismiss_offer(); }); }},
    {{"artwork", kNoArgs, false},
     [](C& c, const A&) -> Answer {
       return c.host.with_workspace([](W& w) { return w.take_artwork(); })();
     }},
}};

const char* type_name(ArgType type) {
  switch (type) {
    case ArgType::text:
      return "a string";
    case ArgType::optional_text:
      return "a string or null";
    case ArgType::boolean:
      return "a boolean";
    case ArgType::optional_whole:
      return "a whole number or null";
    case ArgType::tab:
      return "one of \"uploads\", \"downloads\", \"dcps\"";
  }
  return "";
}

}  // namespace

CallOutcome invoke_command(CommandContext& context, std::string_view name,
                           const base::JsonValue& arguments) {
  const Command* command = nullptr;
  for (const Command& candidate : kCommands) {
    if (candidate.spec.name == name) {
      command = &candidate;
      break;
    }
  }
  if (!command) return {CallOutcome::End::unknown, "unknown command"};
  // One JSON object for every command, those without arguments too.
  if (arguments.type() != base::JsonValue::Type::object) {
    return {CallOutcome::End::rejected,
            "command " + std::string(command->spec.name) + ": arguments must be one JSON object"};
  }

  std::vector<ArgValue> values;
  for (const ArgSpec& spec : command->spec.arguments) {
    std::optional<ArgValue> value = read_argument(arguments, spec);
    if (!value) {
      return {CallOutcome::End::rejected, "command " + std::string(command->spec.name) +
                                              ": argument " + std::string(spec.key) + " must be " +
                                              type_name(spec.type)};
    }
    values.push_back(std::move(*value));
  }

  Answer answer = command->body(context, ArgValues(std::move(values)));
  if (command->spec.wakes) context.host.wake();
  return {CallOutcome::End::answered, answer ? std::move(*answer) : "null"};
}

std::span<const CommandSpec> command_specs() {
  static const std::array<CommandSpec, 57> specs = [] {
    std::array<CommandSpec, 57> out{};
    for (std::size_t i = 0; i < kCommands.size(); ++i) out[i] = kCommands[i].spec;
    return out;
  }();
  return specs;
}

std::optional<CommandLine> reveal_command_line(std::string_view os_name,
                                               const std::filesystem::path& folder) {
  if (os_name == "windows") return CommandLine{"explorer", {"/select,", folder.string()}};
  if (os_name == "macos") return CommandLine{"open", {"-R", folder.string()}};
  if (os_name == "linux" || os_name == "freebsd" || os_name == "dragonfly" || os_name == "netbsd" ||
      os_name == "openbsd") {
    std::filesystem::path parent = folder.parent_path();
    return CommandLine{"xdg-open", {(parent.empty() ? folder : parent).string()}};
  }
  return std::nullopt;
}

}  // namespace orvanta::app
