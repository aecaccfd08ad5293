// The product mark: a mark, a smaller mark and the wordmark, in four holders.
import { useId } from "react";

/** The mark's colour, darker towards the lower right (or, `across`, towards the right). */
function MarkGradient({ id, across = false }: { id: string; across?: boolean }) {
  return (
    <defs>
      <linearGradient id={id} x1="0" y1="0" x2="1" y2={across ? "0" : "1"}>
        <stop offset="0" stopColor="#2b5351" />
        <stop offset="1" stopColor="#0f3433" />
      </linearGradient>
    </defs>
  );
}

interface MarkDrawingProps {
  viewBox: string;
  /** The stroke of the letter. */
  d: string;
  strokeWidth: string;
  /** The dot under the letter's middle, where the drawing has one. */
  dot?: { cx: string; cy: string; r: string };
  /** Named for readers when given; else hidden from them. */
  label?: string;
}

function MarkDrawing({ viewBox, d, strokeWidth, dot, label }: MarkDrawingProps) {
  const id = useId();
  return (
    <svg
      viewBox={viewBox}
      width="100%"
      height="100%"
      role={label ? "img" : undefined}
      aria-label={label}
      aria-hidden={label ? undefined : true}
    >
      <MarkGradient id={id} />
      <path
        d={d}
        fill="none"
        stroke={`url(#${id})`}
        strokeWidth={strokeWidth}
        strokeLinecap="round"
        strokeLinejoin="round"
      />
      {dot && <circle {...dot} fill="#2b5351" />}
    </svg>
  );
}

const Mark = ({ label }: { label?: string }) => (
  <MarkDrawing
    viewBox="0 0 19 16.2328"
    d="M1.6 15.2V2.2a1 1 0 0 1 1.7-.7L9.5 7.7l6.2-6.2a1 1 0 0 1 1.7.7v13"
    strokeWidth="2.6"
    dot={{ cx: "9.5", cy: "13.6", r: "1.9" }}
    label={label}
  />
);

const SmallMark = () => (
  <MarkDrawing viewBox="0 0 14 11.961" d="M1.2 11V1.7L7 6.2l5.8-4.5V11" strokeWidth="2" />
);

/** The wordmark, 42 × 11 px. */
export function AppWordmark() {
  const id = useId();
  return (
    <svg viewBox="0 0 41.6602 11" className="app-wordmark" role="img" aria-label="Mirvak">
      <MarkGradient id={id} across />
      <text
        x="0"
        y="9.2"
        fill={`url(#${id})`}
        fontFamily="IBM Plex Sans, sans-serif"
        fontWeight="600"
        fontSize="10.4"
        textLength="41.6"
        lengthAdjust="spacingAndGlyphs"
      >
        Mirvak
      </text>
    </svg>
  );
}

type Inset = [top: string, right: string, bottom: string, left: string];
const TILE_INSET: Inset = ["23.33%", "16.67%", "22.56%", "20%"];
const REPLY_INSET: Inset = ["22.73%", "18.18%", "22.9%", "18.18%"];

const insetStyle = ([top, right, bottom, left]: Inset) => ({
  top,
  right,
  bottom,
  left,
  width: "auto",
  height: "auto",
});

export type AppMarkProps =
  | { variant: "rail" }
  | { variant: "reply" }
  | { variant: "tile"; size?: number };

/**
 * The mark in its tile: "rail" (30 px, top of the navigation rail), "reply" (22 px, before the
 * wordmark above an assistant reply) or "tile" (sign-in and unlock screens, 56 px by default).
 */
export function AppMark(props: AppMarkProps) {
  if (props.variant === "reply") {
    return (
      <span className="app-mark-tile app-mark-reply">
        <span style={{ position: "absolute", ...insetStyle(REPLY_INSET) }}>
          <SmallMark />
        </span>
      </span>
    );
  }
  const sized = props.variant === "tile";
  const size = sized ? (props.size ?? 56) : 30;
  return (
    <span
      className={`app-mark-tile ${sized ? "app-mark-sized" : "app-mark-rail"}`}
      style={sized ? { width: size, height: size, borderRadius: (size * 9) / 30 } : undefined}
    >
      <span style={{ position: "absolute", ...insetStyle(TILE_INSET) }}>
        <Mark label="Mirvak" />
      </span>
    </span>
  );
}
