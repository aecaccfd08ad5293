// The embedded faces: IBM Plex Sans 400/500/600, Mono 400/500 and Serif 600, upright, each
// subset as WOFF2 with a WOFF fallback.
import "@fontsource/ibm-plex-sans/400.css";
import "@fontsource/ibm-plex-sans/500.css";
import "@fontsource/ibm-plex-sans/600.css";
import "@fontsource/ibm-plex-mono/400.css";
import "@fontsource/ibm-plex-mono/500.css";
import "@fontsource/ibm-plex-serif/600.css";
