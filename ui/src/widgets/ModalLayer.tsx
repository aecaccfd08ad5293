import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";

/** The open layers, the topmost last: only it takes input. */
const layers: HTMLElement[] = [];
/** What the layers made inert, so that only that is given back. */
const madeInert = new Set<Element>();

/** Everything in the body but the topmost layer is inert; with no layer, nothing is. */
function applyInert(): void {
  const top = layers.length > 0 ? layers[layers.length - 1] : null;
  for (const child of Array.from(document.body.children)) {
    if (top !== null && child !== top) {
      if (!child.hasAttribute("inert")) {
        child.setAttribute("inert", "");
        madeInert.add(child);
      }
    } else if (madeInert.has(child)) {
      child.removeAttribute("inert");
      madeInert.delete(child);
    }
  }
  for (const element of Array.from(madeInert)) {
    if (!element.isConnected) madeInert.delete(element);
  }
}

const FOCUSABLE = "a[href], button, input, select, textarea, [tabindex]";

/** The controls of `host` that Tab visits, in document order. */
export function tabStops(host: HTMLElement): HTMLElement[] {
  return Array.from(host.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) =>
      element.tabIndex >= 0 &&
      !(element as HTMLButtonElement).disabled &&
      !(element instanceof HTMLInputElement && element.type === "hidden") &&
      element.closest("[hidden], [inert]") === null,
  );
}

/**
 * Tab, with or without Shift. WebKitGTK names Shift+Tab's key "Unidentified" (the display sends
 * it as ISO_Left_Tab), so the physical key decides.
 */
export function isTab(event: Pick<KeyboardEvent, "key" | "code">): boolean {
  return event.key === "Tab" || event.code === "Tab";
}

export interface ModalLayerProps {
  /** The class of the layer's box, which covers the window. */
  className: string;
  /** Escape while this layer is the topmost; without it Escape does nothing here. */
  onEscape?: () => void;
  children: ReactNode;
}

/**
 * A layer over the whole window that holds the keyboard and the pointer while it is shown: it
 * is drawn at the end of the body, everything else is inert, focus moves into it (to the
 * element marked `data-autofocus`, else to the one marked `data-modal-panel`), Tab and Shift+Tab
 * go round its own controls, and focus goes back where it was when it goes. Layers stack: a
 * later one holds the earlier ones inert until it goes.
 */
export function ModalLayer({ className, onEscape, children }: ModalLayerProps) {
  const [host] = useState(() => {
    const box = document.createElement("div");
    box.className = className;
    return box;
  });
  // The latest render's handler, for the key listener that outlives it.
  const escape = useRef(onEscape);
  useLayoutEffect(() => {
    escape.current = onEscape;
  });

  useLayoutEffect(() => {
    const opener = document.activeElement;
    document.body.appendChild(host);
    layers.push(host);
    applyInert();
    const first = host.querySelector<HTMLElement>("[data-autofocus]") ??
      host.querySelector<HTMLElement>("[data-modal-panel]");
    first?.focus({ preventScroll: true });

    const onKey = (event: KeyboardEvent) => {
      if (layers[layers.length - 1] !== host || event.defaultPrevented) return;
      if (event.key === "Escape") {
        escape.current?.();
      } else if (isTab(event) && !event.ctrlKey && !event.altKey && !event.metaKey) {
        // Moved here rather than by the engine, so focus can never leave the layer.
        event.preventDefault();
        const stops = tabStops(host);
        if (stops.length === 0) return;
        const at = stops.indexOf(document.activeElement as HTMLElement);
        const next =
          at < 0
            ? event.shiftKey
              ? stops.length - 1
              : 0
            : (at + (event.shiftKey ? stops.length - 1 : 1)) % stops.length;
        stops[next].focus();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      const focusWasHere =
        document.activeElement === null ||
        document.activeElement === document.body ||
        host.contains(document.activeElement);
      layers.splice(layers.indexOf(host), 1);
      host.remove();
      applyInert();
      if (
        focusWasHere &&
        opener instanceof HTMLElement &&
        opener.isConnected &&
        opener.closest("[inert]") === null
      ) {
        opener.focus({ preventScroll: true });
      }
    };
  }, [host, escape]);

  return createPortal(children, host);
}
