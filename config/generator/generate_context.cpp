// Build step: turns config/app.json, the page's files and the shell's bridge script into one
// C++ source that defines generated_context() and kBridgeScript.
//
//   generate_context CONFIG_JSON ASSET_DIR BRIDGE_JS OUTPUT_CPP
//
// The files' bodies are stored Brotli-compressed in a table sorted by path. Beside it go the
// hash lists the pages' policies carry: the SHA-256 hash source of the bridge script (which
// runs in every page) and, per HTML page, those of its inline scripts.
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// "'sha256-<base64 of the digest>'", the hash source CSP matches inline scripts against.
std::string sha256_source(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int encoded_length = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), encoded_length) + "'";
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The texts of the inline <script> elements of an HTML page (those without a src attribute).
// A small scanner is enough: the pages are our own build output.
std::vector<std::string> inline_scripts(const std::string& html) {
  std::vector<std::string> scripts;
  const std::string folded = lower(html);
  std::size_t at = 0;
  while ((at = folded.find("<script", at)) != std::string::npos) {
    const std::size_t tag_end = folded.find('>', at);
    if (tag_end == std::string::npos) break;
    const std::string tag = folded.substr(at, tag_end - at);
    const std::size_t close = folded.find("</script", tag_end);
    if (close == std::string::npos) break;
    // " src=" also catches the attribute after a line break or tab once normalised.
    std::string spaced = tag;
    std::replace_if(
        spaced.begin(), spaced.end(),
        [](char c) { return std::isspace(static_cast<unsigned char>(c)); }, ' ');
    if (spaced.find(" src=") == std::string::npos && spaced.find(" src ") == std::string::npos) {
      scripts.push_back(html.substr(tag_end + 1, close - tag_end - 1));
    }
    at = close;
  }
  return scripts;
}

std::string mime_type_of(const fs::path& path) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".txt", "text/plain; charset=utf-8"},
  };
  const auto found = types.find(lower(path.extension().string()));
  return found == types.end() ? "application/octet-stream" : found->second;
}

// A C++ string literal holding `text` byte for byte. Octal escapes stop after three digits,
// so a following digit can never join them.
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    }
  }
  return out + "\"";
}

// The bytes as adjacent string literals: compilers handle long literals far better than
// initialiser lists of one number per byte.
std::string byte_literal(const std::string& name, const std::string& bytes) {
  std::string out = "alignas(16) const unsigned char " + name + "[] =";
  for (std::size_t at = 0; at < bytes.size(); at += 64) {
    out += "\n    " + literal(std::string_view(bytes).substr(at, 64));
  }
  if (bytes.empty()) out += " \"\"";
  return out + ";\n";
}

std::string brotli(const std::string& bytes, BrotliEncoderMode mode) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, mode, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

// The 32 x 32 RGBA pixels (4,096 bytes, rows top to bottom) of the PNG file at `path`.
std::string window_icon_pixels(const fs::path& path) {
  const std::string file = read_file(path);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
    throw std::runtime_error("cannot read " + path.string() + ": " + image.message);
  }
  if (image.width != 32 || image.height != 32) {
    png_image_free(&image);
    throw std::runtime_error(path.string() + " is not 32 x 32");
  }
  image.format = PNG_FORMAT_RGBA;
  std::string pixels(PNG_IMAGE_SIZE(image), '\0');
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    throw std::runtime_error("cannot read " + path.string() + ": " + image.message);
  }
  return pixels;
}

std::string string_list(const std::vector<std::string>& items) {
  std::string out = "{";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + literal(items[i]);
  return out + "}";
}

// `{{"directive", "sources"}, ...}` of a policy object, in its configured order.
std::string directives(const Json& policy) {
  std::string out = "{";
  for (const auto& [directive, sources] : policy.items()) {
    out += "\n      {" + literal(directive) + ", " + literal(sources.get<std::string>()) + "},";
  }
  return out + "}";
}

// The capability's grants as full command names: "updater:allow-download-and-install" is
// "plugin:updater|download_and_install" (a "core:" prefix names the same plugin).
std::vector<std::string> granted_commands(const Json& capability) {
  std::vector<std::string> commands;
  for (const auto& grant : capability.at("permissions")) {
    std::string text = grant.get<std::string>();
    if (text.starts_with("core:")) text.erase(0, 5);
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || text.compare(colon + 1, 6, "allow-") != 0) {
      throw std::runtime_error("unsupported permission " + grant.get<std::string>());
    }
    std::string command = text.substr(colon + 7);
    std::replace(command.begin(), command.end(), '-', '_');
    commands.push_back("plugin:" + text.substr(0, colon) + "|" + command);
  }
  return commands;
}

// Every file under `asset_dir` by its URL path, in byte order: the table is searched by
// bisection. Hidden files stay out.
std::map<std::string, fs::path> asset_files(const fs::path& asset_dir) {
  std::map<std::string, fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(asset_dir)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), asset_dir);
    if (relative.filename().string().starts_with(".")) continue;
    // Appended, not "/" + ...: GCC 12 warns falsely (-Wrestrict) about that form at -O2.
    std::string url_path = "/";
    url_path += relative.generic_string();
    files.emplace(std::move(url_path), relative);
  }
  return files;
}

// The page's files as generated source: the compressed bodies kBody0, kBody1, ... and the rows
// of the table that names them, with each HTML page's entry of the inline-script hash lists.
struct EmbeddedAssets {
  std::string bodies;
  std::string rows;
  std::string page_hashes;
  std::size_t plain_total = 0;
  std::size_t stored_total = 0;
};

EmbeddedAssets embed_assets(const fs::path& asset_dir,
                            const std::map<std::string, fs::path>& files) {
  EmbeddedAssets embedded;
  std::ostringstream bodies, rows, page_hashes;
  std::size_t index = 0;
  for (const auto& [url_path, relative] : files) {
    const std::string bytes = read_file(asset_dir / relative);
    const std::string mime = mime_type_of(relative);
    const bool text =
        mime.starts_with("text/") || mime == "image/svg+xml" || mime == "application/json";
    if (mime.starts_with("text/html")) {
      std::vector<std::string> hashes;
      for (const auto& script : inline_scripts(bytes)) hashes.push_back(sha256_source(script));
      page_hashes << "\n      {" << literal(url_path) << ", " << string_list(hashes) << "},";
    }
    const std::string body = brotli(bytes, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC);
    embedded.plain_total += bytes.size();
    embedded.stored_total += body.size();
    const std::string name = "kBody" + std::to_string(index++);
    bodies << byte_literal(name, body);
    rows << "    {" << literal(url_path) << ", " << literal(mime) << ", {" << name << ", "
         << body.size() << "}, " << bytes.size() << "},\n";
  }
  embedded.bodies = bodies.str();
  embedded.rows = rows.str();
  embedded.page_hashes = page_hashes.str();
  return embedded;
}

std::vector<std::string> strings_of(const Json& array) {
  std::vector<std::string> items;
  for (const auto& item : array) items.push_back(item.get<std::string>());
  return items;
}

// The statements of generated_context() that copy the configuration's plain settings into
// `config`: names, version, package, window (its icon is kWindowIcon of `icon_size` bytes),
// policies, page folders, bundle icons and plugin settings.
std::string settings_statements(const Json& config, std::size_t icon_size) {
  const Json& window = config.at("window");
  const auto text_of = [](const Json& value) { return literal(value.get<std::string>()); };
  std::ostringstream out;
  out << "  config.product_name = " << text_of(config.at("productName")) << ";\n"
      << "  config.version = " << text_of(config.at("version")) << ";\n"
      << "  auto version = SemanticVersion::parse(config.version);\n"
      << "  if (!version) return AppError::other(\"invalid version \" + config.version);\n"
      << "  config.semantic_version = *version;\n"
      << "  config.identifier = " << text_of(config.at("identifier")) << ";\n"
      << "  config.package.name = " << text_of(config.at("package").at("name")) << ";\n"
      << "  config.package.authors = "
      << string_list(strings_of(config.at("package").at("authors"))) << ";\n"
      << "  config.package.description = " << text_of(config.at("package").at("description"))
      << ";\n"
      << "  config.window.label = " << text_of(window.at("label")) << ";\n"
      << "  config.window.title = config.product_name;\n"
      << "  config.window.page = " << text_of(window.at("page")) << ";\n"
      << "  config.window.width = " << window.at("width").get<int>() << ";\n"
      << "  config.window.height = " << window.at("height").get<int>() << ";\n"
      << "  config.window.min_width = " << window.at("minWidth").get<int>() << ";\n"
      << "  config.window.min_height = " << window.at("minHeight").get<int>() << ";\n"
      << "  config.window.background = " << text_of(window.at("background")) << ";\n"
      << "  config.window.title_bar_style = " << text_of(window.at("titleBarStyle")) << ";\n"
      << "  config.window.hidden_title = "
      << (window.at("hiddenTitle").get<bool>() ? "true" : "false") << ";\n"
      << "  config.window.icon = {kWindowIcon, " << icon_size << "};\n"
      << "  config.policy.directives = " << directives(config.at("security").at("csp")) << ";\n"
      << "  config.development_policy.directives = "
      << directives(config.at("security").at("devCsp")) << ";\n"
      << "  config.frontend.dist = " << text_of(config.at("build").at("frontendDist")) << ";\n"
      << "  config.frontend.dev_url = " << text_of(config.at("build").at("devUrl")) << ";\n"
      << "  config.bundle_icons = " << string_list(strings_of(config.at("bundle").at("icons")))
      << ";\n"
      << "  config.plugins = Json::parse(" << literal(config.at("plugins").dump())
      << ", nullptr, false);\n"
      << "  if (config.plugins.is_discarded()) return AppError::other(\"invalid plugin "
         "settings\");\n";
  return out.str();
}

// The statement of generated_context() that grants the page its commands: each one to the
// capability's windows, local pages only when it says so.
std::string permissions_statement(const Json& capability) {
  const std::string entry = "PermissionEntry{" + string_list(strings_of(capability.at("windows"))) +
                            ", " + (capability.value("local", true) ? "true" : "false") + "}";
  std::string out = "  config.page_permissions = PagePermissions({";
  for (const auto& command : granted_commands(capability)) {
    out += "\n      {" + literal(command) + ", " + entry + "},";
  }
  return out + "});\n";
}

// Writes beside `path` and renames, so an interrupted build never leaves half a file.
void write_replacing(const fs::path& path, const std::string& text) {
  const fs::path partial = path.string() + ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) throw std::runtime_error("cannot write " + partial.string());
  }
  fs::rename(partial, path);
}

int generate(const fs::path& config_path, const fs::path& asset_dir, const fs::path& bridge_path,
             const fs::path& output_path) {
  const Json config = Json::parse(read_file(config_path));
  const std::string bridge = read_file(bridge_path);
  const Json& window = config.at("window");

  const auto files = asset_files(asset_dir);
  const std::string page = window.at("page").get<std::string>();
  if (!files.contains("/" + page))
    throw std::runtime_error("the page " + page + " is not in " + asset_dir.string());
  const EmbeddedAssets assets = embed_assets(asset_dir, files);
  const std::string icon =
      window_icon_pixels(config_path.parent_path() / window.at("icon").get<std::string>());

  std::ostringstream out;
  out << "// Generated by config/generator/generate_context.cpp. Do not edit.\n"
      << "#include \"app/generated_context.h\"\n#include \"shell/bridge_script.h\"\n\n"
      << "namespace mirvak {\nnamespace {\n\n"
      << assets.bodies << "\nconst Asset kAssets[] = {\n"
      << assets.rows << "};\n\n"
      << byte_literal("kWindowIcon", icon) << "\n}  // namespace\n\n"
      << "const std::string_view kBridgeScript = " << literal(bridge) << ";\n\n"
      << "Result<AppConfig> generated_context() {\n"
      << "  AppConfig config;\n"
      << settings_statements(config, icon.size()) << permissions_statement(config.at("capability"))
      << "  config.assets = AssetTable(kAssets, {" << literal(sha256_source(bridge)) << "}, {"
      << assets.page_hashes << "});\n"
      << "  return config;\n}\n\n}  // namespace mirvak\n";
  write_replacing(output_path, out.str());
  std::cout << "Embedded page: " << files.size() << " files, " << assets.plain_total
            << " bytes, stored as " << assets.stored_total << " bytes\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: generate_context CONFIG_JSON ASSET_DIR BRIDGE_JS OUTPUT_CPP\n";
    return 2;
  }
  try {
    return generate(argv[1], argv[2], argv[3], argv[4]);
  } catch (const std::exception& failure) {
    std::cerr << "generate_context: " << failure.what() << "\n";
    return 1;
  }
}
