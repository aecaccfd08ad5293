import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import {
  AppMark,
  AppWordmark,
  Badge,
  Button,
  LocalityTag,
  SectionLabel,
  Switch,
  UsageBar,
} from "../../src/widgets";
import { DEFAULT_MASKING_SETTINGS, MASKING_KINDS } from "../../src/models/maskingKinds";

describe("UsageBar", () => {
  it.each([
    [9, 10, "90%", "cloud"],
    [8, 10, "80%", "cloud"],
    [7, 10, "70%", "accent"],
    [12, 10, "100%", "cloud"],
    [0, 10, "0%", "accent"],
  ])("used %i of %i fills %s in the %s colour", (used, limit, width, tone) => {
    const { container } = render(<UsageBar used={used} limit={limit} />);
    const fill = container.querySelector<HTMLElement>(".usage-bar-fill")!;
    expect(fill.style.width).toBe(width);
    expect(fill.style.background).toBe(`var(--color-${tone})`);
  });

  it("draws a sensible bar for a limit of 0", () => {
    const { container } = render(<UsageBar used={0} limit={0} />);
    expect(container.querySelector<HTMLElement>(".usage-bar-fill")!.style.width).toBe("0%");
  });
});

describe("LocalityTag", () => {
  it.each([
    ["local", "local"],
    ["cloud", "cloud"],
    ["bulut", "cloud"],
    ["", "cloud"],
  ])("locality %j draws the %s tone", (locality, tone) => {
    render(<LocalityTag locality={locality}>cihazda</LocalityTag>);
    const tag = screen.getByText("CİHAZDA");
    expect(tag.dataset.tone).toBe(tone);
    expect(tag.className).toContain(`tone-${tone}`);
  });
});

describe("Switch", () => {
  it("is a switch named by its label that asks for the opposite state", () => {
    const onChange = vi.fn();
    render(<Switch checked={false} onChange={onChange} label="Maskeleme" />);
    const control = screen.getByRole("switch", { name: "Maskeleme" });
    expect(control.getAttribute("aria-checked")).toBe("false");
    fireEvent.click(control);
    expect(onChange).toHaveBeenCalledWith(true);
  });

  it("ignores clicks when disabled and keeps its state and look", () => {
    const onChange = vi.fn();
    render(<Switch checked onChange={onChange} label="Adres" disabled />);
    const control = screen.getByRole("switch", { name: "Adres" });
    fireEvent.click(control);
    expect(onChange).not.toHaveBeenCalled();
    expect(control.getAttribute("aria-checked")).toBe("true");
    expect(control.className).toBe("switch");
  });
});

describe("Button", () => {
  it.each([
    ["with the type submit submits", "submit" as const, 1],
    ["without a type never submits", undefined, 0],
  ])("in a form, a button %s", (_, type, submits) => {
    const onSubmit = vi.fn((event: { preventDefault(): void }) => event.preventDefault());
    render(
      <form onSubmit={onSubmit}>
        <Button type={type} variant="primary">
          Kaydet
        </Button>
      </form>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Kaydet" }));
    expect(onSubmit).toHaveBeenCalledTimes(submits);
  });

  it("passes a button's attributes on and keeps its variant", () => {
    const onClick = vi.fn();
    render(
      <Button variant="danger" disabled onClick={onClick} aria-label="Sil">
        x
      </Button>,
    );
    const button = screen.getByRole("button", { name: "Sil" });
    expect(button.className).toBe("btn btn-danger");
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
  });
});

describe("labels in capitals", () => {
  it("upper-case by Turkish rules", () => {
    render(
      <>
        <Badge tone="local">kişi adı</Badge>
        <SectionLabel>gizlilik ve işlem</SectionLabel>
      </>,
    );
    expect(screen.getByText("KİŞİ ADI").dataset.tone).toBe("local");
    expect(screen.getByText("GİZLİLİK VE İŞLEM")).toBeTruthy();
  });
});

describe("AppMark", () => {
  it("names the mark and the wordmark for assistive technology, not the small mark", () => {
    render(
      <>
        <AppMark variant="rail" />
        <AppMark variant="reply" />
        <AppWordmark />
      </>,
    );
    expect(screen.getAllByRole("img", { name: "Mirvak" })).toHaveLength(2);
  });

  it("rounds a sized tile in proportion to its size", () => {
    const { container } = render(<AppMark variant="tile" size={60} />);
    const tile = container.firstElementChild as HTMLElement;
    expect([tile.style.width, tile.style.height, tile.style.borderRadius]).toEqual([
      "60px",
      "60px",
      "18px",
    ]);
  });
});

describe("MASKING_KINDS", () => {
  it("lists the seven kinds in order with every rule on but the address", () => {
    expect(MASKING_KINDS.map((entry) => entry.kind)).toEqual([
      "tckn",
      "vkn",
      "tel",
      "esas",
      "kisi",
      "kurum",
      "adres",
    ]);
    expect(MASKING_KINDS.find((entry) => entry.kind === "kisi")!.example).toBe("[KİŞİ_1]");
    expect(DEFAULT_MASKING_SETTINGS).toEqual({
      enabled: true,
      askBeforeSend: true,
      rules: { tckn: true, vkn: true, tel: true, esas: true, kisi: true, kurum: true, adres: false },
    });
  });
});
