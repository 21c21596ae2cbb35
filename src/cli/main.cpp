// ostra: the command-line tool beside the editor, on the same core library.
#include <CLI/CLI.hpp>

#include <iostream>

#include "cli/cli_environment.h"
#include "ostra/build_config.h"

int main(int argc, char** argv) {
  CLI::App app{"ostra - channel database tool for DVB-S receivers", "ostra"};
  app.set_version_flag("--version", std::string("ostra ") + std::to_string(ostra::build::kVersionMajor) +
                                        "." + std::to_string(ostra::build::kVersionMinor) + "." +
                                        std::to_string(ostra::build::kVersionBuild));
  app.require_subcommand(1);
  int exit_code = ostra::cli::kExitSuccess;
  ostra::cli::register_sdb_commands(app, exit_code);
  ostra::cli::register_link_commands(app, exit_code);
  ostra::cli::register_image_commands(app, exit_code);
  ostra::cli::register_exchange_commands(app, exit_code);
  ostra::cli::register_database_commands(app, exit_code);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return ostra::cli::kExitUsage;
  }
  return exit_code;
}
