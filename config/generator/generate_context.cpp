// Build step: turns config/app.json, the page's files and the shell's bridge script into one
// C++ source that defines generated_context() and kBridgeScript.
//
//   generate_context CONFIG_JSON ASSET_DIR BRIDGE_JS OUTPUT_CPP
//
// Every HTML page gets its own Content-Security-Policy text: the configured directives, with
// script-src extended by the SHA-256 hash sources of the bridge script and of the page's own
// inline scripts, so only those run inline.
#include <openssl/evp.h>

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
  std::string out = "alignas(16) const char " + name + "[] =";
  for (std::size_t at = 0; at < bytes.size(); at += 64) {
    out += "\n    " + literal(std::string_view(bytes).substr(at, 64));
  }
  if (bytes.empty()) out += " \"\"";
  return out + ";\n";
}

std::string policy_text(const Json& directives, const std::vector<std::string>& script_hashes) {
  std::string policy;
  for (const auto& [directive, sources] : directives.items()) {
    if (!policy.empty()) policy += "; ";
    policy += directive + " " + sources.get<std::string>();
    if (directive == "script-src") {
      for (const auto& hash : script_hashes) policy += " " + hash;
    }
  }
  return policy;
}

int generate(const fs::path& config_path, const fs::path& asset_dir, const fs::path& bridge_path,
             const fs::path& output_path) {
  const Json config = Json::parse(read_file(config_path));
  const std::string bridge = read_file(bridge_path);
  const Json& window = config.at("window");

  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(asset_dir)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), asset_dir);
    if (relative.filename().string().starts_with(".")) continue;
    files.push_back(relative);
  }
  std::sort(files.begin(), files.end());
  bool has_page = false;
  for (const auto& file : files)
    has_page = has_page || file == window.at("page").get<std::string>();
  if (!has_page)
    throw std::runtime_error("the page " + window.at("page").get<std::string>() + " is not in " +
                             asset_dir.string());

  std::ostringstream out;
  out << "// Generated by config/generator/generate_context.cpp. Do not edit.\n"
      << "#include \"app/generated_context.h\"\n#include \"shell/bridge_script.h\"\n\n"
      << "namespace mirvak {\nnamespace {\n\n";
  std::ostringstream table;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string bytes = read_file(asset_dir / files[i]);
    const std::string mime = mime_type_of(files[i]);
    std::string policy;
    if (mime.starts_with("text/html")) {
      std::vector<std::string> hashes{sha256_source(bridge)};
      for (const auto& script : inline_scripts(bytes)) hashes.push_back(sha256_source(script));
      policy = policy_text(config.at("contentSecurityPolicy"), hashes);
    }
    const std::string name = "kAsset" + std::to_string(i);
    // Appended, not "/" + ...: GCC 12 warns falsely (-Wrestrict) about that form at -O2.
    std::string url_path = "/";
    url_path += files[i].generic_string();
    out << byte_literal(name, bytes);
    table << "    {" << literal(url_path) << ", " << literal(mime)
          << ", {reinterpret_cast<const unsigned char*>(" << name << "), " << bytes.size() << "}, "
          << literal(policy) << "},\n";
  }
  out << "\nconst Asset kAssets[] = {\n" << table.str() << "};\n\n}  // namespace\n\n";
  out << "const std::string_view kBridgeScript = " << literal(bridge) << ";\n\n";
  out << "Result<AppConfig> generated_context() {\n"
      << "  AppConfig config;\n"
      << "  config.product_name = " << literal(config.at("productName").get<std::string>()) << ";\n"
      << "  config.version = " << literal(config.at("version").get<std::string>()) << ";\n"
      << "  config.identifier = " << literal(config.at("identifier").get<std::string>()) << ";\n"
      << "  config.window.label = " << literal(window.at("label").get<std::string>()) << ";\n"
      << "  config.window.title = config.product_name;\n"
      << "  config.window.page = " << literal(window.at("page").get<std::string>()) << ";\n"
      << "  config.window.width = " << window.at("width").get<int>() << ";\n"
      << "  config.window.height = " << window.at("height").get<int>() << ";\n"
      << "  config.window.min_width = " << window.at("minWidth").get<int>() << ";\n"
      << "  config.window.min_height = " << window.at("minHeight").get<int>() << ";\n"
      << "  config.window.background = " << literal(window.at("background").get<std::string>())
      << ";\n";
  for (const auto& permission : config.at("pagePermissions")) {
    out << "  config.page_permissions.push_back(" << literal(permission.get<std::string>())
        << ");\n";
  }
  out << "  config.assets = AssetTable(kAssets);\n  return config;\n}\n\n}  // namespace mirvak\n";

  // Write beside the target and rename, so an interrupted build never leaves half a file.
  const fs::path partial = output_path.string() + ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) throw std::runtime_error("cannot write " + partial.string());
  }
  fs::rename(partial, output_path);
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
