import "./styles/fonts";
import "./styles/tokens.css";
import "./styles/base.css";
import "./styles/widgets.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";

// Start-up figures measure to here: the page's first script.
performance.mark("mirvak-first-script");

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
