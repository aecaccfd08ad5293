import "./shell/shell.css";
import "./screens/screens.css";
import { AppRoot } from "./shell/AppRoot";

/** The page: everything hangs off the root screen choice. */
export function App() {
  return <AppRoot />;
}
